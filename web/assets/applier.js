// The page half of the UI layer: applies the program's edit batches to the document and sends
// the page's events back through the binding window.ormelisEvenement. Evaluated by the web view
// each time the page shell is laid; everything it keeps lives in this closure.
(() => {
  'use strict';

  const nodes = new Map([[0, document.getElementById('main')]]);
  const ids = new WeakMap(); // node -> id, to forget a removed subtree
  // element -> Map(event -> {h, flags, rules, capture, focus, focusAfter, focusIfLost}), as the
  // listener declared them
  const listening = new WeakMap();
  // The sequence number of the last input event sent from an element. While it is newer than
  // the batch's ack, the program has not seen that typing yet: writing its older value back
  // would eat the characters typed since.
  const lastInput = new WeakMap();
  // Fields typed into since they were last changed or left. While such a field has the focus,
  // the value the program writes waits until change or blur: the program's answer to what is
  // being typed (a clamped number, a number field left empty) must not rewrite the text under
  // the user's fingers.
  const editing = new WeakSet();
  // field -> the newest value the program wrote that is not shown yet, because its typing is
  // unanswered or still going on. Only the newest is kept, and it shows as soon as neither holds
  // (a later batch, the end of the typing): a later batch need not carry it again, the program's
  // value may well not have changed since.
  const pendingValue = new Map();
  // Per handler of pointermove: the sequence number of the last move sent, and the newest move
  // held while that one is unanswered. A slow handler thus sees fewer moves, never stale ones.
  const moves = new Map();
  // The field to focus once the program has answered the event that asked for it: {id, s}.
  let focusWhenAnswered = null;
  // The element to focus once the program has answered the event that asked for it, if that
  // answer took the focus away: {id, s}.
  let focusIfLost = null;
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

  // Held moves go before any later event, so a pointerup never overtakes the last move; with
  // `answeredOnly`, only those whose previous move the program has answered.
  function sendHeldMoves(answeredOnly) {
    for (const m of moves.values()) {
      if (m.held === null || (answeredOnly && m.sent > ack)) {
        continue;
      }
      const payload = m.held;
      m.held = null;
      payload.s = ++seq;
      m.sent = payload.s;
      send(payload);
    }
  }

  function sendMove(payload) {
    let m = moves.get(payload.h);
    if (m === undefined) {
      m = {sent: 0, held: null};
      moves.set(payload.h, m);
    }
    if (m.sent > ack) {
      m.held = payload;
      return;
    }
    payload.s = ++seq;
    m.sent = payload.s;
    send(payload);
  }

  function matchingRule(rules, event) {
    for (const r of rules) {
      if (r[0] === event.key && (r[1] !== 1 || event.ctrlKey || event.metaKey)) {
        return r;
      }
    }
    return null;
  }

  function onEvent(event) {
    const element = event.currentTarget;
    const info = listening.get(element)?.get(event.type);
    if (!info) {
      return;
    }
    let rule = null;
    if (info.rules !== null) {
      rule = matchingRule(info.rules, event);
      if (rule === null) {
        return;
      }
    }
    // Here, inside the pointerdown, while the button is still held: asked for later, the
    // capture would come after a quick release and the pointerup would be lost outside. The
    // main button only: a captured right press sends its contextmenu to the capturing element.
    if (info.capture !== null && event.buttons !== 0 && event.button === 0 &&
        'pointerId' in event) {
      try {
        document.getElementById(info.capture)?.setPointerCapture(event.pointerId);
      } catch (error) {
        // The pointer is no longer active: nothing to capture.
      }
    }
    // A pointerdown whose default is prevented does not focus by itself.
    if (info.focus !== null) {
      document.getElementById(info.focus)?.focus({preventScroll: true});
    }
    // Tab always leaves: the focus must never be trapped.
    const tab = event.type === 'keydown' && event.key === 'Tab';
    if (!tab && ((info.flags & 1) || (rule !== null && rule[2] === 1))) {
      event.preventDefault();
    }
    if (info.flags & 2) {
      event.stopPropagation();
    }
    const payload = {h: info.h, s: 0, t: event.type};
    const target = event.target;
    const field = target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ||
        target instanceof HTMLSelectElement;
    if (field) {
      payload.value = target.value;
      if (target instanceof HTMLInputElement &&
          (target.type === 'checkbox' || target.type === 'radio')) {
        payload.checked = target.checked;
      }
    }
    if ('clientX' in event) {
      payload.x = event.clientX;
      payload.y = event.clientY;
      payload.button = event.button;
      payload.buttons = event.buttons;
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
    if (event.type === 'pointermove') {
      sendMove(payload);
      return;
    }
    sendHeldMoves(false);
    payload.s = ++seq;
    if (field && event.type === 'input') {
      lastInput.set(target, payload.s);
    }
    if (info.focusAfter !== null) {
      if (document.activeElement === element) {
        element.blur();
      }
      focusWhenAnswered = {id: info.focusAfter, s: payload.s};
    }
    if (info.focusIfLost !== null) {
      focusIfLost = {id: info.focusIfLost, s: payload.s};
    }
    send(payload);
  }

  // The answer has landed: its field, if it brought one, takes the focus with its text selected.
  function focusAnsweredField() {
    if (focusWhenAnswered === null || focusWhenAnswered.s > ack) {
      return;
    }
    const f = document.getElementById(focusWhenAnswered.id);
    focusWhenAnswered = null;
    if (f) {
      f.focus();
      if (typeof f.select === 'function') {
        f.select();
      }
    }
  }

  // The answer has landed: if it removed the element that had the focus, which leaves the focus
  // on the body, the element the event named takes it, so that the next keys reach the program.
  function refocusIfLost() {
    if (focusIfLost === null || focusIfLost.s > ack) {
      return;
    }
    const id = focusIfLost.id;
    focusIfLost = null;
    const active = document.activeElement;
    if (active === null || active === document.body) {
      document.getElementById(id)?.focus({preventScroll: true});
    }
  }

  // The "resize" pseudo-event: sent when the element starts being observed and on each change
  // of its size, with its box in viewport px.
  const resizes = new ResizeObserver((entries) => {
    for (const entry of entries) {
      const info = listening.get(entry.target)?.get('resize');
      if (!info) {
        continue;
      }
      const r = entry.target.getBoundingClientRect();
      sendHeldMoves(false);
      send({h: info.h, s: ++seq, t: 'resize',
            rect: {x: r.x, y: r.y, width: r.width, height: r.height}});
    }
  });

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
    pendingValue.delete(n);
    const table = listening.get(n);
    if (table?.has('resize')) {
      resizes.unobserve(n);
    }
    const move = table?.get('pointermove');
    if (move) {
      moves.delete(move.h);
    }
    for (let c = n.firstChild; c !== null; c = c.nextSibling) {
      forget(c);
    }
  }

  function setProperty(n, name, value) {
    if (name === 'value') {
      pendingValue.set(n, value);
      showPendingValue(n);
    } else {
      n[name] = value;
    }
  }

  // The program's newest value for the field shows once it has seen the last typing and the
  // field is no longer being typed into.
  function showPendingValue(n) {
    if (!pendingValue.has(n) || (lastInput.get(n) ?? 0) > ack ||
        (n === document.activeElement && editing.has(n))) {
      return;
    }
    const value = pendingValue.get(n);
    pendingValue.delete(n);
    if (n.value !== value) {
      n.value = value;
    }
  }

  // The field's typing is over: what the program wrote meanwhile shows, if it answers the last
  // typing.
  function endEditing(n) {
    editing.delete(n);
    showPendingValue(n);
  }
  // Per field, how many inputs it has had: the count a typing ended at.
  const inputs = new WeakMap();
  document.addEventListener('input', (event) => {
    editing.add(event.target);
    inputs.set(event.target, (inputs.get(event.target) ?? 0) + 1);
  }, true);
  // After the event's own listeners, which read the value the user gave. That task may come late
  // on a loaded machine, the browser running the keys first: the user may be back in the field
  // and typing again by then. That new typing is not over, and what the program wrote before it
  // must not replace it (nor reset what the field's next change is measured from).
  const typingOver = (event) => {
    const n = event.target;
    const at = inputs.get(n);
    setTimeout(() => {
      if (inputs.get(n) === at) {
        endEditing(n);
      }
    }, 0);
  };
  document.addEventListener('change', typingOver, true);
  document.addEventListener('focusout', typingOver, true);

  // Household rich text comes held out of the page's markup, escaped into an attribute of the
  // box that shows it: each is parsed alone, as that box's content, so that none can take what
  // follows it (an unclosed comment, textarea or table, a stray end tag, a plaintext tag would
  // otherwise swallow the rest of the sheet). Every box is found before the first is filled, so
  // the household's own markup, even one naming the attribute, is only ever content.
  const held = 'data-html-foyer';
  // The element's box on the sheet that holds household HTML: it keeps all that HTML paints
  // inside itself (the style sheet's rule), so that a fixed, raised, oversized, moved or
  // transformed box in the HTML covers none of the sheet's other elements (the lines, the totals,
  // the footer, the folio) and nothing off the sheet. The element's box, not the sheet: the sheet
  // alone would let one element's text black out the whole page.
  const ownBox = 'data-boite-foyer';
  // `n` is the node whose HTML is set and `parsed` its detached copy: an element's box set on its
  // own (the designer's preview) is `n` itself.
  function setHeld(parsed, n) {
    for (const box of parsed.querySelectorAll(`[${held}]`)) {
      const html = box.getAttribute(held);
      box.removeAttribute(held);
      const alone = box.cloneNode(false);
      alone.innerHTML = html;
      const range = document.createRange();
      range.selectNodeContents(alone);
      box.replaceChildren(range.extractContents());
      // Household text takes neither the focus nor the keyboard: a field, a button, an editable
      // or tab-stopped box in it would take the keys meant for the program (the canvas's, say).
      box.inert = true;
      const element = box.closest('[data-element-type]');
      (element === parsed ? n : element ?? box).setAttribute(ownBox, '');
    }
  }

  // Household HTML comes in without what could take the page elsewhere or load another
  // document into it: refresh and base tags, links, frames, plugins and forms. Nor does it bring
  // style sheets: a style element applies to the whole document, not to the text that holds it,
  // and one rule such as body{display:none} blanks the window, its way home included; inline
  // style attributes stay, they are the rich text's own formatting. Templates go too, whose
  // inert content could hold anything. Nothing of it may open the top layer, which no
  // containment holds: popovers and the buttons that open popovers or dialogs are left
  // ordinary. The HTML is parsed in a detached copy of its element (as innerHTML parses it there,
  // and inert: a refresh tag acts as soon as it is in the document), cleaned, then moved in.
  const awayFromThePage = 'meta, base, link, style, template, iframe, object, embed, form';
  const toTheTopLayer = ['popover', 'popovertarget', 'commandfor'];
  // Nor does it name a browsing context to open: a link or a button with a target would open a
  // window of its own, out of the page's reach. Nor does it ask for the focus.
  const toAnotherWindow = ['target', 'formtarget'];
  const dropped = [...toTheTopLayer, ...toAnotherWindow, 'autofocus'];
  // Its links keep their look (the style sheet styles anchors by their tag) but lose their
  // address: none is left for the browser to follow, to open elsewhere or to drag out of the
  // window. An SVG anchor's address is its href or its xlink:href, and an SVG animation can give
  // it one back: those go too. A MathML element with an href is a link as well.
  const linkAddresses = ['href', 'xlink:href'];
  const addressAnimations = 'set, animate';
  const MATHML = 'http://www.w3.org/1998/Math/MathML';
  const isLink = (e) => e.localName === 'a' || e.localName === 'area' || e.namespaceURI === MATHML;
  function setHtml(n, html) {
    const parsed = n.cloneNode(false);
    parsed.innerHTML = html;
    n.removeAttribute(ownBox);
    setHeld(parsed, n);
    for (const e of parsed.querySelectorAll(awayFromThePage)) {
      e.remove();
    }
    for (const e of parsed.querySelectorAll(dropped.map((a) => `[${a}]`).join(', '))) {
      for (const a of dropped) {
        e.removeAttribute(a);
      }
    }
    // `*|` finds the address in any namespace, xlink:href's included.
    for (const e of parsed.querySelectorAll('[*|href]')) {
      if (isLink(e)) {
        for (const a of linkAddresses) {
          e.removeAttribute(a);
        }
      }
    }
    for (const e of parsed.querySelectorAll(addressAnimations)) {
      if (linkAddresses.includes(e.getAttribute('attributeName')?.trim().toLowerCase())) {
        e.remove();
      }
    }
    const range = document.createRange();
    range.selectNodeContents(parsed);
    n.setAttribute('data-html-brut', '');
    n.replaceChildren(range.extractContents());
  }

  // `more` holds what few listeners declare: k, key rules [key, Control or Meta held, prevent];
  // c, the id of the element that captures the pointer; f, the id of the element to focus; w,
  // the id of the field to focus once the event is answered; r, the id of the element to focus
  // once it is answered if the answer took the focus away.
  function listen(n, type, h, flags, more) {
    let table = listening.get(n);
    if (!table) {
      table = new Map();
      listening.set(n, table);
    }
    if (!table.has(type)) {
      if (type === 'resize') {
        resizes.observe(n);
      } else {
        n.addEventListener(type, onEvent);
      }
    }
    const old = table.get(type);
    if (old && old.h !== h) {
      moves.delete(old.h);
    }
    table.set(type, {h, flags, rules: more?.k ?? null, capture: more?.c ?? null,
                     focus: more?.f ?? null, focusAfter: more?.w ?? null,
                     focusIfLost: more?.r ?? null});
  }

  function unlisten(n, type) {
    const table = listening.get(n);
    const old = table?.get(type);
    if (old === undefined) {
      return;
    }
    table.delete(type);
    moves.delete(old.h);
    if (type === 'resize') {
      resizes.unobserve(n);
    } else {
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
    // The typing this batch answers lets the values held for it show.
    for (const n of [...pendingValue.keys()]) {
      showPendingValue(n);
    }
    focusAnsweredField();
    refocusIfLost();
    // The moves this batch answers let the newest held ones go.
    sendHeldMoves(true);
    if (fault) {
      throw fault;
    }
  }

  // Anchors are buttons here: a click on one (or on an image map's area) never navigates the
  // document nor opens another. Whatever its link: an SVG anchor's is its xlink:href, which
  // `[href]` does not see, and the type selectors match every namespace.
  const noNavigation = (event) => {
    if (event.target instanceof Element && event.target.closest('a, area')) {
      event.preventDefault();
    }
  };
  document.addEventListener('click', noNavigation, true);
  document.addEventListener('auxclick', noNavigation, true);

  // The browser's own menu never shows, on any screen: its entries follow links out of the
  // program's reach and open the developer tools. The program's own menus listen further down
  // and still get the event.
  document.addEventListener('contextmenu', (event) => event.preventDefault(), true);
  // Nor does any of the browser's own tools, dialogs, pages or windows open from the keyboard:
  // the developer tools, save as, print, view source, open file, a new window or tab, history,
  // downloads, bookmarks, find, the task manager, the browser's menu. Their shortcuts reach the
  // page before the browser, which leaves alone those the page has handled (an app window
  // reserves none for itself). Matched on the key's code as the browser matches them, whatever the
  // keyboard's layout prints on it. The program's own keys (undo, redo, the arrows, Delete,
  // Escape) and text editing (Control with A, C, V, X, Z, Y) are none of them, and a handled key
  // still reaches the program's listeners. AltGr, which some layouts report with Control and Alt,
  // types characters: it is left alone.
  const F1 = 112, F3 = 114, F7 = 118, F12 = 123, ESCAPE = 27, DELETE = 46, HOME = 36;
  const code = (letter) => letter.charCodeAt(0);
  // With Control (or Meta), Shift or not: D bookmark, E and K search, F and G find, H history,
  // J downloads, L the address, N a new window, O open a file, P print, S save as, T a new tab,
  // U view source; with Shift, N and T the private window and the closed tab, O the bookmarks.
  const controlKeys = new Set([...'DEFGHJKLNOPSTU'].map(code));
  // With Control (or Meta) and Shift only: A tab search, B the bookmarks bar, C, I and J the
  // developer tools, M the profiles, Delete the browsing data.
  const controlShiftKeys = new Set([...[...'ABCIJM'].map(code), DELETE]);
  // With Alt alone: E and F the browser's menu, Home the home page; with Alt and Shift, I the
  // feedback form.
  const altKeys = new Set([code('E'), code('F'), HOME]);
  const browserShortcut = (event) => {
    const k = event.keyCode;
    // F1 help, F3 find again, F7 caret browsing, F12 the developer tools: whatever is held.
    if (k === F1 || k === F3 || k === F7 || k === F12 || event.key === 'F12') {
      return true;
    }
    if (event.getModifierState?.('AltGraph')) {
      return false;
    }
    if (event.ctrlKey || event.metaKey) {
      return (event.shiftKey && controlShiftKeys.has(k)) ||
          (!event.altKey && controlKeys.has(k));
    }
    if (event.altKey) {
      return altKeys.has(k) || (event.shiftKey && k === code('I'));
    }
    // Shift+Escape: the task manager.
    return event.shiftKey && k === ESCAPE;
  };
  document.addEventListener('keydown', (event) => {
    if (browserShortcut(event)) {
      event.preventDefault();
    }
  }, true);

  Object.defineProperty(window, '__ormelisApplier', {value: {appliquer}, configurable: true});
})();
