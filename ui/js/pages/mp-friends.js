// "Mit Freunden": host a private BeamMP server and join a friend's with a code.
// Used by Multiplayer and, with the career flag, by Karriere.
import { el, clear, icon } from '../dom.js';
import { apiGet, apiPost, saveSetting } from '../api.js';
import { state } from '../state.js';
import { toast } from '../widgets/toast.js';
import { copyText } from '../widgets/copy.js';
import { selectBox } from '../widgets/selectBox.js';
import { showLaunchOverlay } from '../overlay.js';
import { findLevel, findVehicle, configFor } from './sp-logic.js';
import { looksLikeJoinCode, hostDefaults, serverTextParts } from './mp-logic.js';

const MAX_PLAYERS = [2, 4, 6, 8, 10, 16, 20];
const PHASE_LABEL = { idle: 'Gestoppt', download: 'Wird heruntergeladen', starting: 'Startet', running: 'Läuft', error: 'Fehler' };
const BUSY = ['download', 'starting', 'running'];
const KEY_HINT = 'Spieler wurden wegen des Schlüssels abgewiesen. Trage unter „Erweitert“ einen eigenen AuthKey ein und starte neu.';
const game = { dataset: { noi18n: '' } };

// A launcher-made message: its phrases translated, addresses and names kept.
const serverText = (msg) => serverTextParts(msg).map((p) => el('span', p.data ? game : {}, p.text));

const gameBusy = () => ['starting', 'running'].includes(state.game?.phase);

export function friendsCards({ career = false } = {}) {
  const d = hostDefaults(state.levels || [], state.vehicles || [], state.settings || {}, career);
  const pick = { level: d.level, model: d.model, config: d.config, maxPlayers: 8 };
  let host = null;        // last /api/hostserver answer
  let lastPhase = '';
  let lastSeen = '';
  let timer = 0;
  let alive = true;
  let busyAction = false;

  const root = el('div', { class: 'friends' });
  const hostBody = el('div', { class: 'card-body' });
  const joinBody = el('div', { class: 'card-body' });
  root.append(
    el('section', { class: 'card card-host' },
      el('div', { class: 'card-head' }, icon('server'), el('div', {},
        el('h2', {}, career ? 'Karriere-Server hosten' : 'Server hosten'),
        el('p', { class: 'muted' }, career ? 'Eigene CareerMP-Session für deine Freunde.' : 'Eigener BeamMP-Server – Freunde treten mit deinem Code bei.'))),
      hostBody),
    el('section', { class: 'card card-join' },
      el('div', { class: 'card-head' }, icon('key'), el('div', {},
        el('h2', {}, 'Mit Code beitreten'),
        el('p', { class: 'muted' }, 'Code deines Freundes eingeben – oder IP:Port.'))),
      joinBody),
  );

  // ---- shared pickers ------------------------------------------------------
  function levelPicker() {
    if (career) return el('div', { class: 'field-static' }, el('span', { class: 'lbl' }, 'Karte'), el('b', game, findLevel(state.levels || [], 'west_coast_usa')?.title || 'West Coast, USA'));
    const opts = (state.levels || []).map((l) => ({ value: l.id, label: l.title, sub: l.mod ? 'Mod' : '' }));
    const box = selectBox(pick.level, opts, (v) => { pick.level = v; saveSetting({ mpLevel: v }).catch(() => {}); });
    box.dataset.noi18n = '';
    return el('label', { class: 'field' }, el('span', { class: 'lbl' }, 'Karte'), box);
  }

  function vehiclePicker() {
    if (career) return null;
    const vehicles = state.vehicles || [];
    const vOpts = vehicles.map((v) => ({ value: v.model, label: v.name, sub: v.brand }));
    const cfgOpts = () => {
      const v = findVehicle(vehicles, pick.model);
      return (v?.configs || []).map((c) => ({ value: c.id, label: c.name || c.id }));
    };
    const cfgBox = selectBox(pick.config, cfgOpts(), (c) => { pick.config = c; saveSetting({ mpConfig: c }).catch(() => {}); });
    const vBox = selectBox(pick.model, vOpts, (m) => {
      pick.model = m;
      pick.config = configFor(findVehicle(vehicles, m), '');
      cfgBox.setOptions(cfgOpts(), pick.config);
      saveSetting({ mpModel: m, mpConfig: pick.config }).catch(() => {});
    });
    vBox.dataset.noi18n = '';
    cfgBox.dataset.noi18n = '';
    return el('div', { class: 'field-row' },
      el('label', { class: 'field' }, el('span', { class: 'lbl' }, 'Fahrzeug'), vBox),
      el('label', { class: 'field' }, el('span', { class: 'lbl' }, 'Konfiguration'), cfgBox));
  }

  // ---- host card ---------------------------------------------------------------
  const keyInput = el('input', {
    // A stored key is never sent back to the page: the field only says so.
    class: 'input', type: 'password', placeholder: state.settings?.hasAuthKey ? 'gespeichert' : 'BeamMP AuthKey (optional)', value: '',
    attrs: { autocomplete: 'off', spellcheck: 'false' },
  });

  async function hostAction(body, after) {
    if (busyAction) return null;
    busyAction = true;
    drawHost();
    try {
      const res = await apiPost('/api/hostserver', body);
      if (res?.state) host = res;
      return res;
    } catch (e) {
      toast(e.message, 'err', 6000);
      return null;
    } finally {
      busyAction = false;
      drawHost();
      after?.();
    }
  }

  function startServer() {
    const key = keyInput.value.trim();
    const level = findLevel(state.levels || [], career ? 'west_coast_usa' : pick.level);
    return hostAction({
      action: 'start', level: career ? 'west_coast_usa' : pick.level, maxPlayers: pick.maxPlayers, career,
      authKey: key, autoPlay: true, model: career ? '' : pick.model, config: career ? '' : pick.config,
      name: career ? 'Karriere mit Freunden' : 'Spiel mit Freunden',
    }).then((res) => {
      if (!res) return;
      showLaunchOverlay({
        mode: 'mp', level: level?.id || pick.level, kicker: career ? 'Karriere · Eigener Server' : 'Eigener Server',
        title: level?.title || pick.level, sub: career ? 'Karriere mit Freunden' : 'Spiel mit Freunden',
        pills: [`${pick.maxPlayers} Spieler`], waitForStart: true,
      });
    });
  }

  const stopServer = () => hostAction({ action: 'stop' }, () => setTimeout(poll, 600));

  function playSelf() {
    const body = career ? { action: 'play', career: true } : { action: 'play', model: pick.model, config: pick.config };
    return hostAction(body).then((res) => {
      if (!res) return;
      const st = host?.state || {};
      showLaunchOverlay({
        mode: 'mp', level: st.level, kicker: 'Eigener Server', title: st.title || st.level || '',
        sub: 'Mein Server', pills: [`127.0.0.1:${st.port || 30814}`],
      });
    });
  }

  function drawHost() {
    clear(hostBody);
    const st = host?.state || { phase: 'idle' };
    const phase = st.phase || 'idle';
    const busy = BUSY.includes(phase);
    const otherKind = busy && !!st.career !== career;
    hostBody.append(el('div', { class: `phase phase-${phase}` }, el('span', { class: 'dot' }), el('b', {}, PHASE_LABEL[phase] || phase),
      st.msg && phase !== 'running' ? el('span', { class: 'muted' }, st.msg) : ''));

    if (otherKind) {
      hostBody.append(el('div', { class: 'notice notice-warn' },
        el('span', {}, career ? 'Es läuft bereits ein Server' : 'Es läuft bereits ein Karriere-Server'),
        el('button', { class: 'btn ghost', type: 'button', disabled: busyAction, on: { click: stopServer } }, 'Anderen Server stoppen')));
      return;
    }
    if (phase === 'download') {
      const p = Math.max(0, Math.min(1, Number(st.progress) || 0));
      hostBody.append(el('div', { class: 'bar' }, el('i', { style: { width: `${Math.round(p * 100)}%` } })));
    }
    if (phase === 'error' && st.error) hostBody.append(el('div', { class: 'notice notice-err' }, el('span', {}, ...serverText(st.error))));

    if (phase === 'running') {
      const code = st.code || st.lanCode || '';
      hostBody.append(
        el('div', { class: 'code-box' },
          el('span', { class: 'lbl' }, 'Einladungscode'),
          el('button', { class: 'code', type: 'button', title: 'Kopieren', on: { click: () => copyText(code) } }, code || '–', icon('copy'))),
        el('div', { class: 'host-lines' },
          el('div', {}, el('span', {}, 'Server läuft · '), el('b', game, st.title || st.level || '')),
          el('div', {}, `${Number(st.players) || 0} verbunden`),
          st.upnp === 'ok' ? el('div', {}, 'UPnP aktiv')
            : el('div', { class: 'muted' }, el('span', {}, 'UPnP nicht möglich'), ' – ',
              ...(st.upnpMsg ? serverText(st.upnpMsg) : [el('span', {}, 'Port 30814 ggf. im Router weiterleiten.')])),
          st.lanCode && st.lanCode !== code ? el('div', {}, el('span', {}, 'LAN-Code'), ' ', el('button', { class: 'code small', type: 'button', on: { click: () => copyText(st.lanCode) } }, st.lanCode)) : ''),
        st.keyHint ? el('div', { class: 'notice notice-warn' }, KEY_HINT) : '',
        st.playError ? el('div', { class: 'notice notice-err' }, el('span', {}, el('span', {}, 'Start fehlgeschlagen'), ': ', ...serverText(st.playError))) : '',
      );
    }

    if (!busy) {
      hostBody.append(levelPicker());
      const vp = vehiclePicker();
      if (vp) hostBody.append(vp);
      const mp = selectBox(pick.maxPlayers, MAX_PLAYERS.map((n) => ({ value: n, label: `${n} Spieler` })), (v) => { pick.maxPlayers = v; });
      hostBody.append(el('label', { class: 'field' }, el('span', { class: 'lbl' }, 'Maximale Spieler'), mp));
    }

    const adv = el('details', { class: 'adv' }, el('summary', {}, 'Erweitert'),
      el('label', { class: 'field' }, el('span', { class: 'lbl' }, 'Eigener AuthKey'), keyInput),
      el('div', { class: 'btn-row' },
        el('button', { class: 'btn ghost', type: 'button', on: { click: () => apiGet('/api/open?what=keymaster').catch((e) => toast(e.message, 'err')) } }, icon('external'), 'Key erstellen'),
        el('button', { class: 'btn ghost', type: 'button', on: { click: () => hostAction({ action: 'open' }) } }, icon('folder'), 'Server-Ordner öffnen')));
    if (st.keyHint) adv.open = true;

    const actions = el('div', { class: 'btn-row' });
    if (busy) {
      if (phase === 'running') {
        actions.append(el('button', { class: 'btn primary', type: 'button', disabled: busyAction || gameBusy(), on: { click: playSelf } }, icon('play'), 'Selbst beitreten'));
      }
      actions.append(el('button', { class: 'btn danger', type: 'button', disabled: busyAction, on: { click: stopServer } }, icon('stop'), 'Server stoppen'));
    } else {
      actions.append(el('button', { class: 'btn primary', type: 'button', disabled: busyAction || !(state.levels || []).length, dataset: { act: 'host' }, on: { click: startServer } },
        icon('play'), 'Server starten'));
    }
    hostBody.append(actions, adv);

    const log = Array.isArray(st.log) ? st.log.slice(-60) : [];
    if (log.length && phase !== 'idle') hostBody.append(el('details', { class: 'log' }, el('summary', {}, 'Server-Log'), el('pre', {}, log.join('\n'))));
  }

  // ---- join card ---------------------------------------------------------------
  const codeInput = el('input', {
    class: 'input code-input', type: 'text', placeholder: 'BMP-XXXXX-XXXXX', attrs: { autocomplete: 'off', spellcheck: 'false' },
    on: { input: () => drawJoinState(), keydown: (e) => { if (e.key === 'Enter') join(); } },
  });
  const joinBtn = el('button', { class: 'btn primary', type: 'button', dataset: { act: 'join-code' }, on: { click: () => join() } }, icon('arrowRight'), 'Beitreten');
  const joinInfo = el('div', { class: 'join-info' });
  let joining = false;

  function drawJoinState() {
    joinBtn.disabled = joining || gameBusy() || !looksLikeJoinCode(codeInput.value);
    joinBtn.title = gameBusy() ? 'Das Spiel läuft bereits.' : '';
  }

  async function join() {
    if (joining || gameBusy() || !looksLikeJoinCode(codeInput.value)) return;
    joining = true;
    drawJoinState();
    const body = career ? { action: 'join', code: codeInput.value.trim(), career: true }
      : { action: 'join', code: codeInput.value.trim(), model: pick.model, config: pick.config };
    try {
      const res = await apiPost('/api/hostserver', body);
      clear(joinInfo).append(el('span', {}, 'Verbinde mit '), el('b', {}, `${res.ip}:${res.port}`));
      showLaunchOverlay({
        mode: 'mp', level: career ? 'west_coast_usa' : '', kicker: career ? 'Karriere · Mit Freunden' : 'Mit Freunden',
        title: 'Freund', sub: `${res.ip}:${res.port}`, pills: [`${res.ip}:${res.port}`],
      });
    } catch (e) {
      toast(e.message, 'err', 6000);
    } finally {
      joining = false;
      drawJoinState();
    }
  }

  function drawJoin() {
    clear(joinBody);
    joinBody.append(el('label', { class: 'field' }, el('span', { class: 'lbl' }, 'Code'), codeInput));
    if (!career) joinBody.append(el('p', { class: 'muted small' }, 'Fahrzeug wie beim Hosten gewählt.'));
    joinBody.append(el('div', { class: 'btn-row' }, joinBtn), joinInfo);
    drawJoinState();
  }

  // ---- polling -----------------------------------------------------------------
  async function poll() {
    clearTimeout(timer);
    if (!alive) return;
    try {
      host = await apiGet('/api/hostserver');
      const phase = host?.state?.phase || 'idle';
      if (phase === 'running' && lastPhase && lastPhase !== 'running' && !!host.state.career === career) {
        const code = host.state.code || host.state.lanCode;
        if (code) copyText(code, 'Server läuft – Code kopiert');
      }
      lastPhase = phase;
      // Redraw only on a change, so an open "Erweitert" or a typed key stays.
      const seen = JSON.stringify(host);
      if (seen !== lastSeen && !busyAction && !hostBody.contains(document.activeElement)) {
        lastSeen = seen;
        drawHost();
      }
    } catch {
      // polled again on the next tick
    }
    if (!alive) return;
    const phase = host?.state?.phase || 'idle';
    timer = setTimeout(poll, BUSY.includes(phase) ? 1200 : 5000);
  }

  drawHost();
  drawJoin();
  poll();

  return {
    el: root,
    refreshGame: drawJoinState,
    destroy() { alive = false; clearTimeout(timer); },
  };
}
