'use strict';
// The application's script functions, called from C++ by name (IJSRuntime).
(() => {
  // Drop zone id -> file input id. Handled at the document, so a zone whose
  // DOM is drawn anew (a full render) keeps working without being wired again.
  const dropZones = new Map();

  function zoneOf(event) {
    const target = event.target.nodeType === Node.ELEMENT_NODE ? event.target : event.target.parentElement;
    for (const [zoneId, inputId] of dropZones) {
      const zone = target && target.closest(`#${CSS.escape(zoneId)}`);
      if (zone) return { zone, inputId };
    }
    // After a reload (a replaced renderer) this script starts empty, but the
    // page does not wire its zone again: such a zone names its input itself.
    const named = target && target.closest('[data-file-input]');
    return named ? { zone: named, inputId: named.dataset.fileInput } : null;
  }

  function hasFiles(event) {
    return !!event.dataTransfer && Array.from(event.dataTransfer.types || []).includes('Files');
  }

  // Files dragged anywhere else must not make the web view open them.
  document.addEventListener('dragover', (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    const found = zoneOf(event);
    event.dataTransfer.dropEffect = found ? 'copy' : 'none';
    if (found) found.zone.classList.add('drag-over');
  });

  document.addEventListener('dragleave', (event) => {
    const found = zoneOf(event);
    if (found && !found.zone.contains(event.relatedTarget)) found.zone.classList.remove('drag-over');
  });

  document.addEventListener('drop', (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    const found = zoneOf(event);
    if (!found) return;
    found.zone.classList.remove('drag-over');
    const input = document.getElementById(found.inputId);
    const files = event.dataTransfer.files;
    if (!input || !files || files.length === 0) return;
    // The input takes one file, as a pick does; the change reaches the page
    // exactly like a pick.
    const transfer = new DataTransfer();
    transfer.items.add(files[0]);
    input.files = transfer.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });

  // Keyboard behaviour of what the page draws: modal dialogs keep the focus
  // inside, menus move it with the arrow keys, and Ctrl+A outside a text
  // field selects nothing (the page is an interface, not a document).
  const FOCUSABLE = 'button, input, select, textarea, [href], [tabindex]:not([tabindex="-1"])';
  // Tab can reach it: enabled, drawn and visible, and not in an inert part.
  const isTabStop = (element) => element.tabIndex >= 0 && !element.disabled && !element.closest('[inert]') &&
    element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
  const focusables = (root) => Array.from(root.querySelectorAll(FOCUSABLE)).filter(isTabStop);
  const openModal = () => document.querySelector('[aria-modal="true"]');
  let focusBeforeModal = null;

  // The first control of a modal dialog takes the focus (Chromium's own
  // autofocus is refused once the page has a focused element).
  function focusModal(modal) {
    const target = modal.querySelector('[data-autofocus]') || focusables(modal)[0] || modal;
    target.focus();
  }

  // The button that opens a menu names it (aria-controls).
  const openerOf = (menu) => menu.id && document.querySelector(`[aria-controls="${CSS.escape(menu.id)}"]`);

  // A newly drawn menu takes the focus from the button that opened it.
  function focusMenu(menu) {
    const opener = openerOf(menu);
    const first = menu.querySelector('[role="menuitem"]');
    if (opener && opener === document.activeElement && first) first.focus();
  }

  // When the control that has the focus goes away (a save closes the menu,
  // Clear takes the toolbar, a page draws its content anew), the focus goes
  // on to the control the user acts on next: the first element found by the
  // selectors that the control, or a block around it, names in
  // data-focus-next; else the page's heading. Never to nothing, from where
  // Tab would leave the page. A named control that is disabled for now (Save
  // while saving) takes the focus once it is enabled, unless the user has
  // moved it meanwhile; the heading holds it until then.
  let focusHolder = null;
  let focusAwaited = null; // { lost, interim }

  function nextFor(lost) {
    const naming = lost.closest('[data-focus-next]');
    for (const selector of naming ? naming.dataset.focusNext.split(',') : []) {
      const found = document.querySelector(selector.trim());
      if (found) return found;
    }
    return null;
  }

  function passFocusOn(lost) {
    const next = nextFor(lost);
    if (next && !next.disabled) {
      next.focus();
      return;
    }
    const heading = document.querySelector('h1');
    if (!heading) return;
    if (heading.tabIndex < 0 && !heading.hasAttribute('tabindex')) heading.setAttribute('tabindex', '-1');
    heading.focus({ preventScroll: !!next });
    if (next) focusAwaited = { lost, interim: heading };
  }

  function keepFocusOnSomething() {
    // A heading that went while it held the focus is a lost control itself.
    if (focusAwaited && !focusAwaited.interim.isConnected) focusAwaited = null;
    if (focusAwaited) {
      const next = nextFor(focusAwaited.lost);
      if (next && !next.disabled) {
        focusAwaited = null;
        next.focus();
      }
      return;
    }
    const onNothing = !document.activeElement || document.activeElement === document.body;
    if (!onNothing || !focusHolder || focusHolder.isConnected) return;
    const lost = focusHolder;
    focusHolder = null;
    passFocusOn(lost);
  }

  document.addEventListener('focusin', (event) => {
    focusHolder = event.target;
    if (focusAwaited && event.target !== focusAwaited.interim) focusAwaited = null;
  });

  // A newly drawn dialog takes the focus, and the control that had it gets it
  // back when the dialog goes (or, gone too, hands it on); a newly drawn menu
  // takes it from its opener.
  const drawnObserver = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.nodeType !== Node.ELEMENT_NODE) continue;
        const modal = node.matches('[aria-modal="true"]') ? node : node.querySelector('[aria-modal="true"]');
        if (modal) {
          if (!modal.contains(document.activeElement)) focusBeforeModal = document.activeElement;
          focusModal(modal);
        }
        const menu = node.matches('[role="menu"]') ? node : node.querySelector('[role="menu"]');
        if (menu) focusMenu(menu);
      }
      // Most removals happen with no dialog about: look no further for them
      // (a page of thousands of nodes is searched for the open dialog).
      for (const node of record.removedNodes) {
        if (!focusBeforeModal || node.nodeType !== Node.ELEMENT_NODE || openModal()) continue;
        if (node.matches('[aria-modal="true"]') || node.querySelector('[aria-modal="true"]')) {
          const previous = focusBeforeModal;
          focusBeforeModal = null;
          if (previous.isConnected && !previous.disabled) previous.focus();
          else if (!previous.isConnected) passFocusOn(previous);
        }
      }
    }
    keepFocusOnSomething();
  });
  const app = document.getElementById('app');
  if (app) drawnObserver.observe(app, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });

  // Tab and Shift+Tab go round the dialog's controls; a key pressed while the
  // focus is outside it (on the body, after a click on the backdrop) goes to
  // the dialog, so its Escape still answers.
  function keepKeyInModal(event, modal) {
    if (!modal.contains(event.target)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      focusModal(modal);
      if (event.key === 'Escape') document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: event.key, bubbles: true }));
      return;
    }
    if (event.key !== 'Tab') return;
    const controls = focusables(modal);
    if (controls.length === 0) return;
    const index = controls.indexOf(document.activeElement);
    const next = event.shiftKey ? (index <= 0 ? controls.length - 1 : index - 1) : (index + 1) % controls.length;
    event.preventDefault();
    controls[next].focus();
  }

  // Up and Down (round), Home and End move between a menu's items; Escape
  // hands the focus back to the button that opened it. The items are no Tab
  // stops: Tab and Shift+Tab go on from the button, as they would from it,
  // and the focus leaving the menu closes it.
  function moveInMenu(event, menu) {
    if (event.key === 'Tab') {
      const opener = openerOf(menu);
      if (opener) opener.focus();
      return;
    }
    const items = Array.from(menu.querySelectorAll('[role="menuitem"]'));
    const index = items.indexOf(document.activeElement);
    const targets = {
      ArrowDown: (index + 1) % items.length,
      ArrowUp: index <= 0 ? items.length - 1 : index - 1,
      Home: 0,
      End: items.length - 1,
    };
    if (event.key === 'Escape') {
      const opener = openerOf(menu);
      if (opener) opener.focus();
    } else if (event.key in targets && items.length > 0) {
      event.preventDefault();
      items[targets[event.key]].focus();
    }
  }

  // Past the page's last control Tab would take the focus out of the page,
  // to nothing the window shows: it goes round to the first, and Shift+Tab
  // from the first to the last. The same holds from an element outside the
  // stops, such as the heading a page focuses when it shows. Only the ends
  // are looked for, from their side: the controls between may be in blocks
  // the page does not lay out.
  function goRound(event) {
    const current = document.activeElement;
    if (!current || current === document.body) return;
    const candidates = Array.from(document.querySelectorAll(FOCUSABLE));
    if (!event.shiftKey) candidates.reverse();
    const end = candidates.find(isTabStop);
    if (!end) return;
    const past = event.shiftKey ? Node.DOCUMENT_POSITION_PRECEDING : Node.DOCUMENT_POSITION_FOLLOWING;
    if (current !== end && !(end.compareDocumentPosition(current) & past)) return;
    const other = candidates.reverse().find(isTabStop);
    event.preventDefault();
    other.focus();
  }

  // Chromium brings a text box reached by Tab into view only as far as its
  // caret, and counts a control whose edge is a pixel out of a scrolled box
  // as shown: the rest of the box, and its focus ring, may stay out of
  // sight. Once the key has moved the focus, the whole control, with room
  // for its ring (2 px at 2 px), comes into view in every box that scrolls
  // around it, and the control itself in the window (the page moves no
  // further than Chromium's own scrolling would).
  const RING_ROOM = 6;

  function scrollToShow(top, bottom, areaTop, areaBottom, room) {
    if (bottom + room > areaBottom) return Math.min(bottom + room - areaBottom, top - room - areaTop);
    if (top - room < areaTop) return top - room - areaTop;
    return 0;
  }

  function revealWhole(element) {
    for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
      if (box.scrollHeight <= box.clientHeight || !/auto|scroll/.test(getComputedStyle(box).overflowY)) continue;
      const area = box.getBoundingClientRect().top + box.clientTop;
      const { top, bottom } = element.getBoundingClientRect();
      box.scrollTop += scrollToShow(top, bottom, area, area + box.clientHeight, RING_ROOM);
    }
    const { top, bottom } = element.getBoundingClientRect();
    scrollBy(0, scrollToShow(top, bottom, 0, innerHeight, 0));
  }

  function revealFocusAfterTab() {
    requestAnimationFrame(() => {
      const focused = document.activeElement;
      if (focused && focused !== document.body) revealWhole(focused);
    });
  }

  // The shown transcript takes the focus to be read, and Shift with the
  // arrows, Home, End and the page keys selects in it, as a drag does.
  // Chromium moves only a selection that is already a range, in text that
  // cannot be edited: the first key starts one at the caret a click left in
  // the text, or else at the start of the first line in view.
  const EXTEND = {
    ArrowDown: ['forward', 'line'], ArrowUp: ['backward', 'line'], ArrowRight: ['forward', 'character'],
    ArrowLeft: ['backward', 'character'], End: ['forward', 'lineboundary'], Home: ['backward', 'lineboundary'],
  };
  const SEED = { PageDown: 'forward', PageUp: 'backward', ArrowDown: 'forward', ArrowUp: 'backward',
    ArrowRight: 'forward', ArrowLeft: 'backward', End: 'forward', Home: 'backward' };

  function startSelection(event, view) {
    if (!event.shiftKey || event.altKey || !(event.key in SEED)) return;
    const selection = getSelection();
    const inView = selection.rangeCount > 0 && view.contains(selection.anchorNode);
    if (inView && !selection.isCollapsed) return;
    if (!inView) {
      const box = view.getBoundingClientRect();
      const start = document.caretRangeFromPoint(box.left + 2, Math.max(box.top, 0) + 2);
      if (!start || !view.contains(start.startContainer)) return;
      selection.collapse(start.startContainer, start.startOffset);
    }
    // Shift with an arrow, Home or End moves as it will from then on; with
    // Ctrl, or a page key, Chromium moves a range of one character.
    if (!event.ctrlKey && event.key in EXTEND) {
      event.preventDefault();
      selection.modify('extend', ...EXTEND[event.key]);
    } else {
      selection.modify('extend', SEED[event.key], 'character');
    }
  }

  // Pieces of the text not yet drawn count with an estimated height: End
  // scrolls to the end as estimated, and the last pieces, drawn a frame or
  // two later, may push it further down. End follows the end until it has
  // stayed put for a few frames (a second at most).
  function followEnd(view) {
    let height = -1;
    let still = 0;
    let frames = 0;
    const follow = () => {
      still = view.scrollHeight === height ? still + 1 : 0;
      height = view.scrollHeight;
      view.scrollTop = height;
      if (still < 5 && ++frames < 60) requestAnimationFrame(follow);
    };
    requestAnimationFrame(follow);
  }

  const isTextField = (element) => element.isContentEditable || element.tagName === 'TEXTAREA' ||
    (element.tagName === 'INPUT' && !['button', 'checkbox', 'file', 'radio', 'range', 'reset', 'submit'].includes(element.type));

  // A key that scrolls the text view scrolls nothing else: at the view's
  // end (or top) Chromium would scroll the page instead, taking the heading
  // out of view. End itself is the view's own, followed to the very end.
  const SCROLLS_DOWN = ['End', 'PageDown', 'ArrowDown', ' '];
  const SCROLLS_UP = ['Home', 'PageUp', 'ArrowUp'];

  function scrollOnlyView(event, view) {
    if (event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'End') {
      event.preventDefault();
      view.scrollTop = view.scrollHeight;
      followEnd(view);
      return;
    }
    const atEnd = view.scrollTop + view.clientHeight >= view.scrollHeight - 1;
    if ((atEnd && SCROLLS_DOWN.includes(event.key)) || (view.scrollTop <= 0 && SCROLLS_UP.includes(event.key)))
      event.preventDefault();
  }

  // The shown transcript is a document of its own: Ctrl+A selects all of it.
  function selectTranscript(view) {
    const text = view.querySelector('.transcript-text');
    if (text) getSelection().selectAllChildren(text);
  }

  document.addEventListener('keydown', (event) => {
    const target = event.target.nodeType === Node.ELEMENT_NODE ? event.target : null;
    const view = target && target.closest('.transcript-content[tabindex]');
    if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === 'a' && !(target && isTextField(target))) {
      event.preventDefault();
      if (view && !openModal()) selectTranscript(view);
    }
    const modal = openModal();
    if (modal) {
      keepKeyInModal(event, modal);
      return;
    }
    const menu = target && target.closest('[role="menu"]');
    if (menu) moveInMenu(event, menu);
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey) {
      goRound(event);
      revealFocusAfterTab();
    }
    if (view) startSelection(event, view);
    if (view) scrollOnlyView(event, view);
  }, true);

  // A selection begun in the shown transcript copies the transcript's text
  // alone, however far it was extended (Ctrl+Shift+End reaches the footer),
  // and all of it, also the pieces not laid out.
  document.addEventListener('copy', (event) => {
    const selection = getSelection();
    const text = document.querySelector('.transcript-content[tabindex] .transcript-text');
    if (!text || selection.rangeCount === 0 || selection.isCollapsed) return;
    if (!text.contains(selection.anchorNode) && !text.contains(selection.focusNode)) return;
    const whole = document.createRange();
    whole.selectNodeContents(text);
    const range = selection.getRangeAt(0).cloneRange();
    if (range.compareBoundaryPoints(Range.START_TO_START, whole) < 0) range.setStart(text, 0);
    if (range.compareBoundaryPoints(Range.END_TO_END, whole) > 0) range.setEnd(text, text.childNodes.length);
    event.clipboardData.setData('text/plain', range.toString());
    event.preventDefault();
  });

  // A click on the backdrop leaves the focus in the dialog.
  document.addEventListener('mousedown', (event) => {
    const modal = openModal();
    if (modal && !modal.contains(event.target)) event.preventDefault();
  }, true);

  // In a small window the busy overlay, and the transcript that follows it,
  // can lie below the fold: the overlay with its cancel button comes into
  // view as it appears, the transcript's top as it shows after a run.
  const outOfView = (top, bottom) => top < 0 || bottom > innerHeight;
  let overlayShown = false;
  let transcriptDue = false;
  const overlayObserver = new MutationObserver(() => {
    const overlay = document.querySelector('.busy-overlay');
    if (overlay && !overlayShown) {
      const box = overlay.getBoundingClientRect();
      if (outOfView(box.top, box.bottom)) overlay.scrollIntoView({ block: 'nearest' });
    }
    transcriptDue = overlay ? false : transcriptDue || overlayShown;
    overlayShown = !!overlay;
    const content = transcriptDue && document.querySelector('.transcript-content');
    if (!content) return;
    transcriptDue = false;
    content.scrollTop = 0;
    const top = content.getBoundingClientRect().top;
    if (outOfView(top, top + 40)) content.closest('.transcript-panel').scrollIntoView({ block: 'start' });
  });
  if (app) overlayObserver.observe(app, { childList: true, subtree: true });

  // A segment's text box grows to its text through the style sheet, which
  // reads the text from its row: keep that copy in step while the user types.
  document.addEventListener('input', (event) => {
    const box = event.target;
    if (box instanceof HTMLTextAreaElement && box.classList.contains('segment-text')) box.parentElement.dataset.text = box.value;
  });

  window.Quorvel = Object.freeze({
    wireDropZone(dropZoneId, fileInputId) {
      dropZones.set(String(dropZoneId), String(fileInputId));
      // Outside the rendered tree: lets tests see that the page is wired.
      document.body.setAttribute('data-drop-zone-wired', '');
    },
    scrollSegmentIntoView(elementId) {
      const element = document.getElementById(String(elementId));
      if (element) element.scrollIntoView({ block: 'nearest' });
    },
    resetFileInput(fileInputId) {
      const input = document.getElementById(String(fileInputId));
      if (input) input.value = '';
    },
  });
})();
