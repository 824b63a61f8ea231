// The field monitor's pages: they draw the field from /api/state and then
// from every snapshot the /ws feed pushes. Text from the field is only ever
// set as text, never parsed as markup.
'use strict';

(function () {
  const kVersion = 1;
  const kPollMs = 2000;
  const body = document.body;
  const audience = body.classList.contains('audience');
  const cards = [];

  function field(root, name) {
    return root.querySelector('[data-field="' + name + '"]');
  }

  function setText(element, text) {
    if (element && element.textContent !== text)
      element.textContent = text;
  }

  function volts(mv) {
    return mv > 0 ? (mv / 1000).toFixed(2) + ' V' : '\u2013';
  }

  function stopText(p) {
    const said = p.stopText ? ' \u2013 ' + p.stopText : '';
    if (p.eStop)
      return (p.eStopForAutonomous ? 'E-Stop for autonomous' : 'E-Stop') + said;
    return (p.stopFlag ? 'Stopped' : 'Enabled') + said;
  }

  const linkTexts = { linked: 'Linked', failed: 'No link', frozen: 'Module not responding' };
  const driverTexts = { unassigned: 'none', idle: 'ready', active: 'in use', lost: 'LOST' };

  function buildCards() {
    const template = document.getElementById('position-card');
    for (let t = 0; t < 4; ++t) {
      const card = template.content.firstElementChild.cloneNode(true);
      card.dataset.position = String(t);
      card.classList.add(t < 2 ? 'red' : 'blue');
      let parent = document.getElementById('positions');
      if (audience)
        parent = document.getElementById(t < 2 ? 'alliance-red' : 'alliance-blue');
      parent.appendChild(card);
      cards.push(card);
    }
  }

  function drawPosition(card, p) {
    card.dataset.level = p.statusLevel;
    card.dataset.link = p.link;
    card.dataset.battery = p.batteryLevel;
    card.dataset.stop = p.eStop ? 'e-stop' : (p.stopFlag ? 'stopped' : 'enabled');
    card.classList.toggle('empty', p.team === '');
    setText(field(card, 'name'), p.name);
    setText(field(card, 'team'), p.team === '' ? '\u2013' : p.team);
    if (audience) {
      setText(field(card, 'linkIcon'), '');
      setText(field(card, 'batteryIcon'), '');
      setText(field(card, 'stopBadge'), p.eStop ? (p.eStopForAutonomous ? 'E-STOP AUTO' : 'E-STOP') : '');
      field(card, 'driver1').dataset.state = p.drivers[0];
      field(card, 'driver2').dataset.state = p.drivers[1];
      return;
    }
    setText(field(card, 'statusText'), p.statusText);
    setText(field(card, 'link'), linkTexts[p.link] || p.link);
    setText(field(card, 'brickBattery'), volts(p.brickBatteryMv));
    setText(field(card, 'moduleBattery'), volts(p.moduleBatteryMv));
    setText(field(card, 'roundTrip'), p.roundTripMs === null ? '\u2013' : p.roundTripMs + ' ms');
    setText(field(card, 'messagesSent'), String(p.messagesSent));
    setText(field(card, 'messagesLost'), String(p.messagesLost));
    setText(field(card, 'recentLoss'), p.recentLossPercent === null || p.recentLossPercent === undefined
      ? '\u2013' : p.recentLossPercent + ' %');
    setText(field(card, 'stop'), stopText(p));
    setText(field(card, 'program'), p.programRunning ? p.program : 'none running');
    setText(field(card, 'drivers'), p.drivers.map(function (d, i) {
      return (i + 1) + ': ' + (driverTexts[d] || d);
    }).join(' \u00b7 '));
  }

  function draw(state) {
    if (state.version !== kVersion) {
      setText(field(body, 'feed'), 'unknown data version ' + state.version);
      return;
    }
    // A late answer to a poll never overwrites a newer push.
    if (state.sequence < Number(body.dataset.sequence || 0))
      return;
    body.dataset.sequence = String(state.sequence);
    body.dataset.phase = state.phase;
    body.dataset.clockStyle = state.clockStyle;
    body.classList.toggle('running', state.robotsEnabled);
    setText(field(body, 'match'), state.match === '' ? '\u2013' : state.match);
    setText(field(body, 'modeText'), state.modeText);
    setText(field(body, 'clock'), state.clock);
    state.positions.forEach(function (p) {
      if (cards[p.position])
        drawPosition(cards[p.position], p);
    });
  }

  function setFeed(mode) {
    body.dataset.feed = mode;
    setText(field(body, 'feed'), { live: 'live', polling: 'reconnecting', connecting: 'connecting' }[mode]);
  }

  function poll() {
    fetch('/api/state', { cache: 'no-store' })
      .then(function (r) { return r.json(); })
      .then(draw)
      .catch(function () { setFeed('polling'); });
  }

  let pollTimer = null;
  let retryMs = 1000;

  function startPolling() {
    if (pollTimer === null)
      pollTimer = setInterval(poll, kPollMs);
  }

  function stopPolling() {
    if (pollTimer !== null)
      clearInterval(pollTimer);
    pollTimer = null;
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    let socket;
    try {
      socket = new WebSocket(scheme + location.host + '/ws');
    } catch (e) {
      startPolling();
      return;
    }
    socket.onopen = function () {
      retryMs = 1000;
      stopPolling();
      setFeed('live');
    };
    socket.onmessage = function (event) {
      try {
        draw(JSON.parse(event.data));
      } catch (e) {
        // One bad message is skipped; the next snapshot repairs the page.
      }
    };
    socket.onclose = function () {
      setFeed('polling');
      startPolling();
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 10000);
    };
  }

  buildCards();
  poll();
  connect();
})();
