'use strict';
// Injected into the page by the editor benchmark: script functions whose
// answers mark what the page has done.
window.pageProbes = Object.freeze({
  // Answers at the next input event that puts `text` into the focused
  // element, with the ms since the keydown event before it.
  nextInput(text) {
    const target = document.activeElement;
    if (!target || typeof target.value !== 'string') throw new Error('no text box has the focus');
    return new Promise((resolve) => {
      let keyAt = null;
      const onKey = () => { keyAt = performance.now(); };
      const onInput = (event) => {
        if (event.data !== text) return;
        target.removeEventListener('keydown', onKey);
        target.removeEventListener('input', onInput);
        resolve(keyAt === null ? null : performance.now() - keyAt);
      };
      target.addEventListener('keydown', onKey);
      target.addEventListener('input', onInput);
    });
  },
  // Answers once the next frame's style, layout and paint are done.
  nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  },
  // Answers at once: everything sent before has been handled.
  now() {},
  // The id of the row that holds the focused element.
  focusedRow() {
    const row = document.activeElement && document.activeElement.closest('[id]');
    return row ? row.id : '';
  },
});
