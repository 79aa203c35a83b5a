'use strict';
// Injected into the page by the editor benchmark: script functions whose
// answers mark what the page has done.
window.pageProbes = Object.freeze({
  // Answers at the next input event that puts `text` into the focused
  // element, with its value.
  nextInput(text) {
    const target = document.activeElement;
    if (!target || typeof target.value !== 'string') throw new Error('no text box has the focus');
    return new Promise((resolve) => {
      const listener = (event) => {
        if (event.data !== text) return;
        target.removeEventListener('input', listener);
        resolve(target.value);
      };
      target.addEventListener('input', listener);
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
