'use strict';
// The page end of the component UI: applies the renderer's patches to the
// DOM, delegates DOM events back to C++, runs script functions that C++ calls
// by name, streams file-input bytes and keeps the history in step.
// The operations are documented in platform/ui/tree_diff.h.
(() => {
  const SVG = 'http://www.w3.org/2000/svg';
  const DELEGATED = ['click', 'change', 'input', 'keydown', 'focusout'];
  const nodes = new Map(); // node id -> DOM node, or an array of nodes for trusted markup
  const fileSets = new Map(); // file-set id -> File[] of one change event
  // A change the page refuses (it is busy) must not take away the files of
  // a read still under way: an input keeps the sets of its last few changes.
  const KEPT_FILE_SETS = 4;
  const recentFileSets = new WeakMap(); // file input -> its newest file-set ids, oldest first
  let nextFileSet = 1;
  let host = null;
  let bridge = null;

  const domNodes = (entry) => (Array.isArray(entry) ? entry : [entry]);

  function forget(node) {
    if (node.__qid !== undefined) nodes.delete(node.__qid);
    for (const child of node.childNodes) forget(child);
  }

  function setAttribute(element, name, value) {
    // The policy forbids inline style attributes; the style object is allowed.
    if (name === 'style') element.style.cssText = value;
    else element.setAttribute(name, value);
  }

  // A value the page draws goes in as the control's default value, which the
  // control shows for as long as the user has not changed it. Writing the
  // value property instead marks the control as changed: Chromium then saves
  // the page's form state, the text of every such control, about once a
  // second while values keep changing (the slider at every playback tick).
  function setValue(element, value) {
    if (element.value === value) return;
    if ('defaultValue' in element) {
      element.defaultValue = value;
      if (element.value === value) return;
    }
    // The user changed it, or the control adjusts the value (a slider's step).
    element.value = value;
  }

  function build(spec, namespace) {
    const [kind, id] = spec;
    if (kind === 1) {
      const text = document.createTextNode(spec[2]);
      text.__qid = id;
      nodes.set(id, text);
      return [text];
    }
    if (kind === 2) {
      const template = document.createElement('template');
      template.innerHTML = spec[2];
      const list = Array.from(template.content.childNodes);
      if (list.length === 0) list.push(document.createTextNode(''));
      for (const node of list) node.__qid = id;
      nodes.set(id, list);
      return list;
    }
    const [, , tag, attributes, events, value, checked, children] = spec;
    const ns = tag === 'svg' ? SVG : namespace;
    const element = ns ? document.createElementNS(ns, tag) : document.createElement(tag);
    element.__qid = id;
    element.__qev = new Set(events);
    nodes.set(id, element);
    for (let i = 0; i < attributes.length; i += 2) setAttribute(element, attributes[i], attributes[i + 1]);
    for (const child of children) for (const node of build(child, ns)) element.appendChild(node);
    if (value !== null) setValue(element, value);
    if (checked >= 0) element.checked = checked === 1;
    return [element];
  }

  function apply(ops) {
    for (const op of ops) {
      const target = op[1] === 0 ? host : nodes.get(op[1]);
      switch (op[0]) {
        case 'n': {
          const before = op[2] ? domNodes(nodes.get(op[2]))[0] : null;
          const namespace = target.namespaceURI === SVG ? SVG : null;
          for (const node of build(op[3], namespace)) target.insertBefore(node, before);
          break;
        }
        case 'd':
          for (const node of domNodes(target)) {
            forget(node);
            node.remove();
          }
          nodes.delete(op[1]);
          break;
        case 't': target.data = op[2]; break;
        case 'a': setAttribute(target, op[2], op[3]); break;
        case 'r': target.removeAttribute(op[2]); break;
        case 'v': setValue(target, op[2]); break;
        case 'c': target.checked = op[2]; break;
        case 'e': target.__qev.add(op[2]); break;
        case 'x': target.__qev.delete(op[2]); break;
        default: throw new Error(`unknown patch operation ${op[0]}`);
      }
    }
  }

  function describeFiles(input, data) {
    const set = nextFileSet++;
    const recent = recentFileSets.get(input) || [];
    recent.push(set);
    while (recent.length > KEPT_FILE_SETS) fileSets.delete(recent.shift());
    recentFileSets.set(input, recent);
    const files = Array.from(input.files || []);
    fileSets.set(set, files);
    data.fileSet = set;
    data.files = files.map((f) => ({ name: f.name, size: f.size, type: f.type }));
  }

  function eventData(element, event) {
    const data = { id: element.__qid, type: event.type };
    if (event.type === 'keydown') data.key = event.key;
    if (event.type === 'change' || event.type === 'input') {
      const source = event.target;
      if (source.type === 'checkbox' || source.type === 'radio') data.checked = source.checked;
      else if (source.type === 'file') describeFiles(source, data);
      else if (typeof source.value === 'string') data.value = source.value;
    }
    return data;
  }

  // A focusout reaches only the elements the focus left: not those it moves
  // within, and none when the window lost it (the focus stays where it was).
  const focusLeft = (element, event) =>
    event.type !== 'focusout' || (!element.contains(event.relatedTarget) && (event.relatedTarget || document.hasFocus()));

  function delegate(event) {
    let element = event.target.nodeType === Node.ELEMENT_NODE ? event.target : event.target.parentElement;
    for (; element && element !== document; element = element.parentNode) {
      if (element.__qev && element.__qev.has(event.type) && focusLeft(element, event)) {
        bridge.dispatchEvent(JSON.stringify(eventData(element, event)));
      }
      if (element === host) break;
    }
  }

  function resolve(identifier) {
    let owner = null;
    let target = window;
    for (const part of identifier.split('.')) {
      if (part === '__proto__' || part === 'prototype' || part === 'constructor' || target == null) {
        target = undefined;
        break;
      }
      owner = target;
      target = target[part];
    }
    if (typeof target !== 'function') throw new Error(`Could not find '${identifier}' ('${identifier}' is not a function).`);
    return target.bind(owner);
  }

  async function call(callId, identifier, argsJson) {
    try {
      const result = await resolve(identifier)(...JSON.parse(argsJson));
      bridge.callCompleted(callId, true, JSON.stringify(result === undefined ? null : result));
    } catch (error) {
      const message = error && error.message !== undefined ? String(error.message) : String(error);
      bridge.callCompleted(callId, false, message || 'The script function failed.');
    }
  }

  // The control that has the focus, by its place in the page, is kept in the
  // session's storage, which outlives the renderer. A page reloaded after a
  // crash, or drawn anew after a failed patch, is drawn from the same state:
  // the control at that place gets the focus back if it can still take it.
  const FOCUS_KEY = 'quorvel.focus';
  let keptFocus = sessionStorage.getItem(FOCUS_KEY);
  let focusDue = true;

  function placeOf(element) {
    const steps = [];
    for (let e = element; e !== host; e = e.parentElement) {
      if (!e || !e.parentElement) return null;
      steps.push(Array.prototype.indexOf.call(e.parentElement.children, e));
    }
    return `${element.tagName} ${steps.reverse().join('/')}`;
  }

  function keepFocus() {
    const focused = document.activeElement;
    const place = focused && focused !== document.body ? placeOf(focused) : null;
    if (place === keptFocus) return;
    keptFocus = place;
    if (place) sessionStorage.setItem(FOCUS_KEY, place);
    else sessionStorage.removeItem(FOCUS_KEY);
  }

  // The element at a place that placeOf gave, if it is still of that tag.
  function elementAt(place) {
    const [tag, path] = place.split(' ');
    let element = host;
    for (const step of path.split('/')) element = element && element.children[Number(step)];
    return element && element.tagName === tag ? element : null;
  }

  function restoreFocus() {
    if (!keptFocus || (document.activeElement && document.activeElement !== document.body)) return;
    const element = elementAt(keptFocus);
    if (element && !element.disabled) element.focus();
  }

  // The place each scrolled box of the page was read at is kept the same
  // way: the element at the box's top edge and how far above that edge it
  // began. A page drawn again puts that element back there. Its scroll
  // offset alone would not do: the parts of a long text not yet drawn are
  // laid out with estimated heights.
  const SCROLL_KEY = 'quorvel.scroll';
  const keptScroll = JSON.parse(sessionStorage.getItem(SCROLL_KEY) || '{}');
  const scrolledBoxes = new Set();

  function elementAtTop(box) {
    const top = box.getBoundingClientRect().top;
    let found = box;
    for (let children = box.children; children.length > 0;) {
      const next = Array.prototype.find.call(children, (child) => child.getBoundingClientRect().bottom > top);
      if (!next) break;
      found = next;
      children = next.children;
    }
    return found;
  }

  function keepScroll() {
    for (const box of scrolledBoxes) {
      const place = box.isConnected && placeOf(box);
      if (!place) continue;
      const top = elementAtTop(box);
      const anchor = top === box ? null : placeOf(top);
      keptScroll[place] = anchor
        ? { anchor, above: box.getBoundingClientRect().top - top.getBoundingClientRect().top }
        : { offset: box.scrollTop };
    }
    scrolledBoxes.clear();
    sessionStorage.setItem(SCROLL_KEY, JSON.stringify(keptScroll));
  }

  function restoreScroll() {
    for (const [place, kept] of Object.entries(keptScroll)) {
      const box = elementAt(place);
      if (!box) continue;
      const anchor = kept.anchor && elementAt(kept.anchor);
      if (anchor && box.contains(anchor)) {
        box.scrollTop += anchor.getBoundingClientRect().top - box.getBoundingClientRect().top + kept.above;
      } else if (kept.offset !== undefined) {
        box.scrollTop = kept.offset;
      }
    }
  }

  document.addEventListener('scroll', (event) => {
    if (!(event.target instanceof Element) || !host.contains(event.target)) return;
    if (scrolledBoxes.size === 0) requestAnimationFrame(keepScroll);
    scrolledBoxes.add(event.target);
  }, true);

  // Where the focus goes is seen only after the focus events: a click on
  // nothing leaves it on the body, a window losing it keeps it in place.
  document.addEventListener('focusin', keepFocus);
  document.addEventListener('focusout', () => setTimeout(keepFocus));

  function readFile(requestId, set, index, offset, length) {
    const file = (fileSets.get(set) || [])[index];
    if (!file) {
      bridge.fileChunk(requestId, '', 'The file is no longer available.');
      return;
    }
    const reader = new FileReader();
    reader.onload = () => {
      // An empty slice (a read at the end of the file) is "data:", without a comma.
      const url = reader.result;
      const comma = url.indexOf(',');
      bridge.fileChunk(requestId, comma < 0 ? '' : url.slice(comma + 1), '');
    };
    reader.onerror = () => bridge.fileChunk(requestId, '', String((reader.error && reader.error.message) || 'The file could not be read.'));
    reader.readAsDataURL(file.slice(offset, offset + length));
  }

  // A text box reports its text on its change event, which fires only when
  // it loses the focus. Its value when it took the focus or last reported
  // tells whether it holds anything new.
  const reportedValues = new WeakMap(); // element -> value
  const rememberValue = (event) => {
    if (event.target.__qev) reportedValues.set(event.target, event.target.value);
  };
  document.addEventListener('focusin', rememberValue);
  document.addEventListener('change', rememberValue, true);

  // Built-in functions C++ calls by name.
  window.QuorvelBridge = Object.freeze({
    // The text the focused box holds and has not reported goes out now, by
    // the box's own change event: it loses the focus and takes it back. The
    // change reaches C++ before this call's answer does.
    reportFocusedChange() {
      const box = document.activeElement;
      if (!box || !box.__qev || !box.__qev.has('change') || box.value === reportedValues.get(box)) return;
      box.blur();
      box.focus({ preventScroll: true });
    },
    focusFirst(selector) {
      const element = document.querySelector(selector);
      if (!element) return;
      if (element.tabIndex < 0 && !element.hasAttribute('tabindex')) element.setAttribute('tabindex', '-1');
      element.focus();
    },
    // Resolves once the page as it stands has gone out as a frame: the
    // second animation frame from now begins after the first one was drawn.
    afterNextFrame() {
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
    },
    // Resolves once the page's first text or image has been presented: the
    // web view then holds a frame that shows it.
    afterFirstContentfulPaint() {
      return new Promise((resolve) => {
        const observer = new PerformanceObserver((entries) => {
          if (!entries.getEntriesByName('first-contentful-paint').length) return;
          observer.disconnect();
          resolve();
        });
        observer.observe({ type: 'paint', buffered: true });
      });
    },
  });

  host = document.getElementById('app');
  // eslint-disable-next-line no-undef
  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    // After a failed patch the DOM no longer matches the renderer's tree:
    // show nothing and skip patches until C++ starts over from an empty page.
    let resyncing = false;
    bridge.patch.connect((batch, text) => {
      if (resyncing) return;
      try {
        apply(JSON.parse(text));
      } catch (error) {
        resyncing = true;
        focusDue = true;
        host.replaceChildren();
        nodes.clear();
        bridge.patchFailed(batch, String((error && error.stack) || error));
        return;
      }
      if (!host.hasAttribute('data-quorvel-ready')) host.setAttribute('data-quorvel-ready', '');
      if (focusDue) {
        restoreScroll();
        restoreFocus();
      }
      focusDue = false;
      keepFocus();
      bridge.patchApplied(batch);
    });
    bridge.resync.connect(() => { resyncing = false; });
    bridge.call.connect(call);
    bridge.readFile.connect(readFile);
    bridge.pushHistory.connect((href) => history.pushState(null, '', href));
    window.addEventListener('popstate', () => bridge.locationChanged(location.href));
    for (const type of DELEGATED) document.addEventListener(type, delegate);
    // The channel can open while the parser still waits for a later script
    // (app.js); the first render's script calls need them all.
    const announce = () => bridge.ready(location.href);
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', announce, { once: true });
    else announce();
  });
})();
