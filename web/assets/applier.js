// The page half of the UI layer: applies the program's edit batches to the document and sends
// the page's events back through the binding window.ormelisEvenement. Evaluated by the web view
// each time the page shell is laid; everything it keeps lives in this closure.
(() => {
  'use strict';

  const nodes = new Map([[0, document.getElementById('main')]]);
  const ids = new WeakMap(); // node -> id, to forget a removed subtree
  const listening = new WeakMap(); // element -> Map(event -> {h, flags, keys})
  // The sequence number of the last input event sent from an element. While it is newer than
  // the batch's ack, the program has not seen that typing yet: writing its older value back
  // would eat the characters typed since.
  const lastInput = new WeakMap();
  let seq = 0;
  let ack = 0;

  const SVG = 'http://www.w3.org/2000/svg';
  const svgTags = new Set(['svg', 'path', 'circle', 'ellipse', 'line', 'rect', 'g', 'polyline',
    'polygon', 'defs', 'use', 'title']);

  function send(payload) {
    const binding = window.ormelisEvenement;
    if (typeof binding === 'function') {
      binding(JSON.stringify(payload));
    }
  }

  function onEvent(event) {
    const element = event.currentTarget;
    const info = listening.get(element)?.get(event.type);
    if (!info) {
      return;
    }
    if (info.keys && !info.keys.includes(event.key)) {
      return;
    }
    if (info.flags & 1) {
      event.preventDefault();
    }
    if (info.flags & 2) {
      event.stopPropagation();
    }
    const payload = {h: info.h, s: ++seq, t: event.type};
    const target = event.target;
    if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ||
        target instanceof HTMLSelectElement) {
      payload.value = target.value;
      if (target instanceof HTMLInputElement &&
          (target.type === 'checkbox' || target.type === 'radio')) {
        payload.checked = target.checked;
      }
      if (event.type === 'input') {
        lastInput.set(target, payload.s);
      }
    }
    if ('clientX' in event) {
      payload.x = event.clientX;
      payload.y = event.clientY;
      payload.button = event.button;
    }
    if ('pointerId' in event) {
      payload.pointerId = event.pointerId;
    }
    if (typeof event.key === 'string') {
      payload.key = event.key;
    }
    if ('altKey' in event) {
      payload.alt = event.altKey;
      payload.ctrl = event.ctrlKey;
      payload.shift = event.shiftKey;
      payload.meta = event.metaKey;
    }
    send(payload);
  }

  function node(id) {
    const n = nodes.get(id);
    if (n === undefined) {
      throw new Error('unknown node ' + id);
    }
    return n;
  }

  function forget(n) {
    const id = ids.get(n);
    if (id !== undefined) {
      nodes.delete(id);
    }
    for (let c = n.firstChild; c !== null; c = c.nextSibling) {
      forget(c);
    }
  }

  function setProperty(n, name, value) {
    if (name === 'value') {
      if (!((lastInput.get(n) ?? 0) > ack) && n.value !== value) {
        n.value = value;
      }
    } else {
      n[name] = value;
    }
  }

  // Household HTML comes in without what could take the page elsewhere or load another
  // document into it: refresh and base tags, links, frames, plugins and forms. It is parsed in a
  // detached copy of its element (as innerHTML parses it there, and inert: a refresh tag acts as
  // soon as it is in the document), cleaned, then moved in.
  const awayFromThePage = 'meta, base, link, iframe, object, embed, form';
  function setHtml(n, html) {
    const parsed = n.cloneNode(false);
    parsed.innerHTML = html;
    for (const e of parsed.querySelectorAll(awayFromThePage)) {
      e.remove();
    }
    const range = document.createRange();
    range.selectNodeContents(parsed);
    n.replaceChildren(range.extractContents());
  }

  function listen(n, type, h, flags, keys) {
    let table = listening.get(n);
    if (!table) {
      table = new Map();
      listening.set(n, table);
    }
    if (!table.has(type)) {
      n.addEventListener(type, onEvent);
    }
    table.set(type, {h, flags, keys: keys ?? null});
  }

  function unlisten(n, type) {
    const table = listening.get(n);
    if (table?.delete(type)) {
      n.removeEventListener(type, onEvent);
    }
  }

  function apply(e) {
    switch (e[0]) {
      case 'e': {
        const n = svgTags.has(e[2]) ? document.createElementNS(SVG, e[2])
                                    : document.createElement(e[2]);
        nodes.set(e[1], n);
        ids.set(n, e[1]);
        break;
      }
      case 't': {
        const n = document.createTextNode(e[2]);
        nodes.set(e[1], n);
        ids.set(n, e[1]);
        break;
      }
      case 'a': node(e[1]).setAttribute(e[2], e[3]); break;
      case 'r': node(e[1]).removeAttribute(e[2]); break;
      case 'p': setProperty(node(e[1]), e[2], e[3]); break;
      case 'x': node(e[1]).data = e[2]; break;
      case 'h': setHtml(node(e[1]), e[2]); break;
      case 'l': listen(node(e[1]), e[2], e[3], e[4], e[5]); break;
      case 'u': unlisten(node(e[1]), e[2]); break;
      case 'i': node(e[1]).insertBefore(node(e[2]), e[3] === 0 ? null : node(e[3])); break;
      case 'd': {
        const n = node(e[1]);
        n.remove();
        forget(n);
        break;
      }
      default: throw new Error('unknown edit ' + e[0]);
    }
  }

  // One batch: [ack, edits]. A faulty edit is skipped so that the rest still lands; the first
  // fault is thrown at the end so that the web view logs it.
  function appliquer(batch) {
    ack = batch[0];
    let fault = null;
    for (const e of batch[1]) {
      try {
        apply(e);
      } catch (error) {
        fault ??= error;
      }
    }
    if (fault) {
      throw fault;
    }
  }

  // Anchors are buttons here: a click on one (or on an image map's area) never navigates the
  // document.
  const noNavigation = (event) => {
    if (event.target instanceof Element && event.target.closest('a[href], area[href]')) {
      event.preventDefault();
    }
  };
  document.addEventListener('click', noNavigation, true);
  document.addEventListener('auxclick', noNavigation, true);

  Object.defineProperty(window, '__ormelisApplier', {value: {appliquer}, configurable: true});
})();
