'use strict';
// Bench helper: where to click to open a file input's dialog.
window.uibench = {
  centreOf(selector) {
    const r = document.querySelector(selector).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  },
};
