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

  // A newly drawn element that asks for the focus gets it (dialogs).
  const focusObserver = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.nodeType !== Node.ELEMENT_NODE) continue;
        const target = node.matches('[autofocus]') ? node : node.querySelector('[autofocus]');
        if (target) target.focus();
      }
    }
  });
  const app = document.getElementById('app');
  if (app) focusObserver.observe(app, { childList: true, subtree: true });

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
