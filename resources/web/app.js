// The shared live map: the floor plan with every reader's two boxes, a reader table, and on a
// survey link the survey buttons. Everything comes over one WebSocket from the program; the page
// asks for nothing else but its plan picture.
'use strict';

(function () {
  // Band colours and caption colours of the program's legend, bands 1..8.
  const BANDS = [
    ['#ff0000', '#000'], ['#ffa500', '#000'], ['#ffff00', '#000'], ['#90ee90', '#000'],
    ['#006400', '#fff'], ['#add8e6', '#fff'], ['#000080', '#fff'], ['#800080', '#fff'],
  ];
  const GREY = '#808080';
  const WHITE = '#ffffff';

  // The page's words in the language the server named in <html lang> (words.js), English where
  // a language lacks one; w('points', 3) puts the figures in for "{0}", "{1}".
  const ALL_WORDS = window.korviWords || {};
  const WORDS = ALL_WORDS[document.documentElement.lang] || ALL_WORDS.en || {};
  function w(key, ...args) {
    const text = WORDS[key] !== undefined ? WORDS[key] : (ALL_WORDS.en || {})[key];
    if (text === undefined) return key;
    return text.replace(/\{(\d)\}/g, (all, i) => (args[i] === undefined ? all : String(args[i])));
  }
  // The page's own texts; one without a word keeps the English it was served with.
  for (const el of document.querySelectorAll('[data-w]')) if (el.dataset.w in WORDS) el.textContent = w(el.dataset.w);
  for (const el of document.querySelectorAll('[data-w-title]')) if (el.dataset.wTitle in WORDS) el.title = w(el.dataset.wTitle);
  // A reader's link as the program names it.
  function linkWord(link) {
    const key = 'link.' + (link || 'none');
    return WORDS[key] !== undefined ? w(key) : link;
  }
  // A refusal: the page's words for its code, else the program's English text.
  function refusalWords(m) {
    const key = 'refused.' + m.code;
    return m.code && WORDS[key] !== undefined ? w(key) : m.why;
  }

  const $ = (id) => document.getElementById(id);
  const view = $('mapView');
  const stage = $('stage');
  const plan = $('plan');
  const readersEl = $('readers');
  const pointsEl = $('points');

  const state = {
    role: 'view',
    layout: { w: 0, h: 0, readers: [] },
    readers: new Map(), // slot -> {name, x, y, el, boxes:[div,div], row, data}
    run: { running: false, tag1: '', tag2: '' },
    survey: { available: false, surveying: false, points: [] },
    positions: [null, null],
    clockOffset: 0, // program's clock minus ours
    taking: false,
    detailsSlot: 0,
  };

  // ---- connection -------------------------------------------------------------------------

  let socket = null;
  let retryMs = 500;
  let lastHeard = 0;
  let ended = false;

  function socketUrl() {
    const base = location.pathname.replace(/[^/]*$/, '');
    return (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + base + 'ws';
  }

  function setLive(live, text) {
    const el = $('live');
    el.className = live ? 'on' : 'off';
    el.textContent = text || (live ? w('live') : w('notLive'));
    document.body.dataset.live = live ? '1' : '0';
  }

  function connect() {
    if (ended) return;
    socket = new WebSocket(socketUrl());
    socket.onopen = () => { retryMs = 500; lastHeard = Date.now(); setLive(true); };
    socket.onmessage = (e) => { lastHeard = Date.now(); handle(JSON.parse(e.data)); };
    socket.onclose = () => {
      socket = null;
      setLive(false, w('reconnecting'));
      // A share that was stopped, or started anew with new links, refuses this link for good.
      fetch(location.pathname, { cache: 'no-store' })
        .then((r) => { if (r.status === 403) endLink(); else retry(); })
        .catch(retry);
    };
  }

  function retry() {
    setTimeout(connect, retryMs);
    retryMs = Math.min(retryMs * 2, 4000);
  }

  function endLink() {
    ended = true;
    setLive(false, w('linkEnded'));
    note(w('linkEndedNote'));
  }

  // A connection that went quiet (a phone that slept, a network that dropped without a word)
  // is noticed by the missing answer to a ping.
  setInterval(() => {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    if (Date.now() - lastHeard > 10000) { socket.close(); return; }
    socket.send('{"type":"ping"}');
  }, 4000);

  function sendAction(message) {
    if (!socket || socket.readyState !== WebSocket.OPEN) { note(w('notLiveNotTaken')); return false; }
    socket.send(JSON.stringify(message));
    return true;
  }

  // ---- messages ---------------------------------------------------------------------------

  function handle(m) {
    switch (m.t) {
      case 'hello':
        state.role = m.role;
        document.body.dataset.role = m.role;
        setLayout(m);
        break;
      case 'layout': setLayout(m); break;
      case 'run': setRun(m); break;
      case 'reader': setReader(m); break;
      case 'survey': setSurvey(m); break;
      case 'position': setPosition(m); break;
      case 'taken': note(w('taken')); break;
      case 'undone': note(w('undone')); break;
      case 'refused': note(w('refused', refusalWords(m))); break;
      case 'pong': break;
    }
  }

  function setLayout(m) {
    state.layout = m;
    readersEl.textContent = '';
    state.readers.clear();
    if (m.plan) {
      plan.src = 'plan?' + Date.now();
      plan.hidden = false;
    } else {
      plan.removeAttribute('src');
      plan.hidden = true;
    }
    plan.style.width = m.w + 'px';
    plan.style.height = m.h + 'px';
    for (const r of m.readers) {
      const el = document.createElement('div');
      el.className = 'reader';
      el.dataset.slot = r.slot;
      const b1 = document.createElement('div');
      const b2 = document.createElement('div');
      b1.className = b2.className = 'box';
      b1.dataset.box = '1';
      b2.dataset.box = '2';
      const name = document.createElement('div');
      name.className = 'name';
      name.textContent = r.name;
      el.append(b1, b2, name);
      readersEl.append(el);
      state.readers.set(r.slot, { name: r.name, x: r.x, y: r.y, el, boxes: [b1, b2], data: null });
    }
    fitWidth();
    renderTable();
  }

  function setRun(m) {
    state.run = m;
    // A run's positions are its own: the next ones come with its readings.
    state.positions = [null, null];
    for (const el of document.querySelectorAll('.tagpos')) el.hidden = true;
    const el = $('run');
    el.className = m.running ? 'running' : 'stopped';
    const tags = m.tag2 ? w('tagsBoth', m.tag1 || '—', m.tag2) : w('tags', m.tag1 || '—');
    el.textContent = w(m.running ? 'running' : 'stopped', tags);
    document.body.dataset.running = m.running ? '1' : '0';
    updateSurveyBar();
  }

  function boxLook(b) {
    if (!b || b.s === 'white') return [WHITE, '#000', ''];
    if (b.s === 'grey') return [GREY, '#000', ''];
    const band = BANDS[Math.min(Math.max(b.b, 1), 8) - 1];
    return [band[0], band[1], b.v === undefined ? '' : String(b.v)];
  }

  function setReader(m) {
    const r = state.readers.get(m.slot);
    if (!r) return;
    if (typeof m.now === 'number') state.clockOffset = m.now - Date.now();
    r.data = m;
    for (let i = 0; i < 2; ++i) {
      const b = m.boxes ? m.boxes[i] : null;
      const [bg, fg, text] = boxLook(b);
      const el = r.boxes[i];
      el.style.background = bg;
      el.style.color = fg;
      el.textContent = text;
      el.dataset.state = b ? b.s : 'white';
      el.dataset.band = b && b.s === 'band' ? b.b : '';
    }
    renderRow(m.slot);
    if (state.detailsSlot === m.slot) renderDetails();
  }

  // Where TAG 1 and TAG 2 are (the window's or the unattended run's locator): plan pixels.
  function setPosition(m) {
    if (m.box !== 1 && m.box !== 2) return;
    state.positions[m.box - 1] = m.valid ? m : null;
    const el = document.querySelector('.tagpos[data-box="' + m.box + '"]');
    el.hidden = !m.valid;
    el.title = m.valid ? w('tagAt', m.box, m.readers) : 'TAG ' + m.box + ': ' + m.reason;
    apply();
  }

  function setSurvey(m) {
    state.survey = m;
    pointsEl.textContent = '';
    for (const p of m.points) {
      const el = document.createElement('div');
      el.className = 'point' + (p.heard ? '' : ' unheard');
      el.textContent = p.n;
      el.dataset.n = p.n;
      pointsEl.append(el);
    }
    apply();
    updateSurveyBar();
  }

  function updateSurveyBar() {
    const bar = $('surveyBar');
    bar.hidden = state.role !== 'survey';
    const can = state.survey.available && state.survey.surveying && state.run.running;
    $('take').disabled = !can;
    $('undo').disabled = !can || state.survey.points.length === 0;
    if (!can && state.taking) setTaking(false);
    if (state.role === 'survey' && !can)
      $('surveyNote').textContent = state.survey.available ? w('startFirst') : w('noSurvey');
    else if (state.role === 'survey' && !state.taking)
      $('surveyNote').textContent = w('points', state.survey.points.length);
  }

  function note(text) { $('surveyNote').textContent = text; }

  // ---- ages and details -------------------------------------------------------------------

  function age(b) {
    if (!b || b.v === undefined) return w('notHeard');
    const s = Math.max(0, Math.round((Date.now() + state.clockOffset - b.at) / 1000));
    return s < 60 ? w('secondsAgo', s) : w('minutesAgo', Math.floor(s / 60), s % 60);
  }

  function valueText(b) {
    if (!b || b.v === undefined) return w('notHeard');
    const text = w('valueAge', b.v, age(b));
    return b.s === 'grey' ? w('stale', text) : text;
  }

  // The panel's button, heading and table are made once and only their texts change, so a tap
  // on the close button is not lost to a rebuild while the run's values tick.
  function detailsParts(d) {
    if (!state.detailsParts) {
      const close = document.createElement('button');
      close.className = 'close';
      close.type = 'button';
      close.textContent = '×';
      close.onclick = () => { state.detailsSlot = 0; d.hidden = true; };
      const h = document.createElement('h2');
      const t = document.createElement('table');
      d.textContent = '';
      d.append(close, h, t);
      state.detailsParts = { h, t };
    }
    return state.detailsParts;
  }

  function renderDetails() {
    const d = $('details');
    const r = state.readers.get(state.detailsSlot);
    if (!r) { d.hidden = true; return; }
    const m = r.data || {};
    const boxes = m.boxes || [];
    const { h, t } = detailsParts(d);
    h.textContent = r.name;
    const rows = [
      [w('colLink'), linkWord(m.link)],
      ['TAG 1', valueText(boxes[0])],
      ['TAG 2', valueText(boxes[1])],
      [w('colReports'), m.reports === undefined ? '0' : String(m.reports)],
    ];
    rows.forEach(([k, v], i) => {
      const tr = t.rows[i] || t.insertRow();
      const cells = [tr.cells[0] || tr.insertCell(), tr.cells[1] || tr.insertCell()];
      if (cells[0].textContent !== k) cells[0].textContent = k;
      if (cells[1].textContent !== v) cells[1].textContent = v;
    });
    d.hidden = false;
  }

  // ---- table ------------------------------------------------------------------------------

  function renderTable() {
    const body = $('table').tBodies[0];
    body.textContent = '';
    for (const [slot, r] of state.readers) {
      r.row = body.insertRow();
      r.row.dataset.slot = slot;
      for (let i = 0; i < 7; ++i) r.row.insertCell();
      renderRow(slot);
    }
  }

  function renderRow(slot) {
    const r = state.readers.get(slot);
    if (!r || !r.row) return;
    const m = r.data || {};
    const boxes = m.boxes || [];
    const c = r.row.cells;
    c[0].textContent = r.name;
    c[1].textContent = linkWord(m.link);
    for (let i = 0; i < 2; ++i) {
      const [bg, fg] = boxLook(boxes[i]);
      const cell = c[2 + 2 * i];
      cell.textContent = boxes[i] && boxes[i].v !== undefined ? boxes[i].v : '—';
      cell.style.background = boxes[i] && boxes[i].s !== 'white' ? bg : '';
      cell.style.color = boxes[i] && boxes[i].s !== 'white' ? fg : '';
      c[3 + 2 * i].textContent = boxes[i] && boxes[i].v !== undefined ? age(boxes[i]) : '';
    }
    c[6].textContent = m.reports === undefined ? '0' : m.reports;
  }

  // Ages move on by themselves.
  setInterval(() => {
    if (!$('tableView').hidden) for (const slot of state.readers.keys()) renderRow(slot);
    if (state.detailsSlot) renderDetails();
  }, 1000);

  // ---- tabs and survey buttons ------------------------------------------------------------

  function showTab(table) {
    $('tableView').hidden = !table;
    $('tabTable').classList.toggle('on', table);
    $('tabMap').classList.toggle('on', !table);
    if (table) for (const slot of state.readers.keys()) renderRow(slot);
  }
  $('tabMap').onclick = () => showTab(false);
  $('tabTable').onclick = () => showTab(true);

  function setTaking(on) {
    state.taking = on;
    $('take').classList.toggle('armed', on);
    view.classList.toggle('taking', on);
    if (on) note(w('tapWhere'));
  }
  $('take').onclick = () => setTaking(!state.taking);
  $('undo').onclick = () => sendAction({ type: 'undo' });

  // ---- zoom, pan and taps -----------------------------------------------------------------

  const zoom = { s: 1, x: 0, y: 0, fitted: false };

  // Only the plan is scaled. As in the window, a reader's boxes and name and a survey point keep
  // their size on screen at every zoom, their corner (a point's centre) at its scaled place.
  function apply() {
    stage.style.transform = 'translate(' + zoom.x + 'px,' + zoom.y + 'px) scale(' + zoom.s + ')';
    for (const r of state.readers.values()) {
      r.el.style.left = zoom.x + r.x * zoom.s + 'px';
      r.el.style.top = zoom.y + r.y * zoom.s + 'px';
    }
    state.positions.forEach((p, i) => {
      if (!p) return;
      const el = document.querySelector('.tagpos[data-box="' + (i + 1) + '"]');
      const size = Math.max(16, 2 * p.r * zoom.s);
      el.style.width = el.style.height = size + 'px';
      el.style.left = zoom.x + p.x * zoom.s - size / 2 + 'px';
      el.style.top = zoom.y + p.y * zoom.s - size / 2 + 'px';
    });
    state.survey.points.forEach((p, i) => {
      const el = pointsEl.children[i];
      if (!el) return;
      el.style.left = zoom.x + p.x * zoom.s + 'px';
      el.style.top = zoom.y + p.y * zoom.s + 'px';
    });
  }

  // A reader's panel on screen, in page pixels whatever the zoom.
  const BOX = 40;

  // The largest scale at which the plan and every reader's panel fit into `room` page pixels
  // along one axis: `plan` plan pixels long, readers' corners as far as `far`.
  function scaleToFit(room, plan, far) {
    let s = plan > 0 ? room / plan : Infinity;
    if (far > 0) s = Math.min(s, Math.max(room - BOX, 1) / far);
    return s;
  }
  function farthest(axis) {
    let far = 0;
    for (const r of state.readers.values()) far = Math.max(far, r[axis]);
    return far;
  }
  function contentWidth(s) { return Math.max(state.layout.w || 0, farthest('x') + BOX / s); }
  function contentHeight(s) { return Math.max(state.layout.h || 0, farthest('y') + BOX / s); }

  // As in the window: from "fit" (the whole plan and every reader in view, or 100 % for a plan
  // smaller than the page) up to 400 %.
  const maxScale = 4;
  function fitScale() {
    return Math.min(scaleToFit(view.clientWidth, state.layout.w || 0, farthest('x')),
                    scaleToFit(view.clientHeight, state.layout.h || 0, farthest('y')), maxScale);
  }
  function minScale() {
    return Math.min(fitScale(), 1);
  }

  // The plan fills the width of the page; readers placed beyond the plan are kept in view.
  function fitWidth() {
    zoom.s = Math.min(scaleToFit(view.clientWidth, state.layout.w || 0, farthest('x')), maxScale);
    zoom.x = 0;
    zoom.y = 0;
    apply();
  }
  window.addEventListener('resize', fitWidth);

  function fitPlan() {
    zoom.s = fitScale();
    zoom.x = Math.max(0, (view.clientWidth - contentWidth(zoom.s) * zoom.s) / 2);
    zoom.y = Math.max(0, (view.clientHeight - contentHeight(zoom.s) * zoom.s) / 2);
    apply();
  }
  $('fit').onclick = fitPlan;

  function zoomAt(cx, cy, factor) {
    const s = Math.min(Math.max(zoom.s * factor, Math.min(minScale(), zoom.s)), maxScale);
    const f = s / zoom.s;
    zoom.x = cx - (cx - zoom.x) * f;
    zoom.y = cy - (cy - zoom.y) * f;
    zoom.s = s;
    apply();
  }

  // Page position -> floor-plan pixels.
  function planPoint(clientX, clientY) {
    const rect = view.getBoundingClientRect();
    return { x: Math.round((clientX - rect.left - zoom.x) / zoom.s), y: Math.round((clientY - rect.top - zoom.y) / zoom.s) };
  }

  view.addEventListener('wheel', (e) => {
    e.preventDefault();
    const rect = view.getBoundingClientRect();
    zoomAt(e.clientX - rect.left, e.clientY - rect.top, Math.exp(-e.deltaY * 0.0015));
  }, { passive: false });

  const pointers = new Map();
  let gesture = null; // {moved, startX, startY, target, pinch: {dist, cx, cy}}

  view.addEventListener('pointerdown', (e) => {
    view.setPointerCapture(e.pointerId);
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pointers.size === 1)
      gesture = { moved: false, startX: e.clientX, startY: e.clientY, target: e.target, pinch: null };
    else if (gesture) gesture.moved = true; // a second finger: a pinch, never a tap
  });

  view.addEventListener('pointermove', (e) => {
    const p = pointers.get(e.pointerId);
    if (!p || !gesture) return;
    const rect = view.getBoundingClientRect();
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const before = Math.hypot(a.x - b.x, a.y - b.y);
      p.x = e.clientX; p.y = e.clientY;
      const [c, d] = [...pointers.values()];
      const after = Math.hypot(c.x - d.x, c.y - d.y);
      if (before > 0) zoomAt((c.x + d.x) / 2 - rect.left, (c.y + d.y) / 2 - rect.top, after / before);
      return;
    }
    const dx = e.clientX - p.x;
    const dy = e.clientY - p.y;
    p.x = e.clientX; p.y = e.clientY;
    if (Math.hypot(e.clientX - gesture.startX, e.clientY - gesture.startY) > 8) gesture.moved = true;
    if (gesture.moved) { zoom.x += dx; zoom.y += dy; apply(); }
  });

  function pointerEnd(e) {
    if (!pointers.delete(e.pointerId)) return;
    if (pointers.size > 0 || !gesture) return;
    const g = gesture;
    gesture = null;
    if (g.moved || e.type === 'pointercancel') return;
    tap(e.clientX, e.clientY, g.target);
  }
  view.addEventListener('pointerup', pointerEnd);
  view.addEventListener('pointercancel', pointerEnd);

  function tap(clientX, clientY, target) {
    if (state.taking) {
      const p = planPoint(clientX, clientY);
      if (sendAction({ type: 'take', x: p.x, y: p.y })) setTaking(false);
      return;
    }
    const reader = target && target.closest ? target.closest('.reader') : null;
    if (reader) {
      state.detailsSlot = Number(reader.dataset.slot);
      renderDetails();
    } else {
      state.detailsSlot = 0;
      $('details').hidden = true;
    }
  }

  // For tests and the picture script: the page's view of a plan position.
  window.korviShare = { planPoint, state, zoom, fitScale };

  setLive(false);
  connect();
})();
