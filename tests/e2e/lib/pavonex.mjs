// End-to-end driver: starts the real pavonex-server and the real client (offscreen, with its
// automation surface), and drives the client as a finger would. Each client gets its own home
// folder, so preferences and stored tokens never leak between tests.
//
//   const server = await startServer();
//   const client = await startClient(server);
//   await client.tap('LoginScene/startPanel/btnPlaynow');
//   await client.wait({ for: 'scene', name: 'HomeScene' });
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after } from 'node:test';

// Every server and client still running when a script's tests are over is ended then: a test that
// failed half-way must not leave a process behind that keeps the script from finishing.
const running = new Set();
after(() => {
  for (const child of running) child.kill('SIGKILL');
});
function track(child) {
  running.add(child);
  child.once('exit', () => running.delete(child));
  return child;
}

const SERVER_LISTENING = /^pavonex-server listening on (http:\/\/[^\s]+)$/;
const AUTOMATION_ON = /^pavonex automation on (http:\/\/127\.0\.0\.1:\d+)$/;
const START_TIMEOUT_MS = 20000;

function binary(variable) {
  const path = process.env[variable];
  if (!path) throw new Error(`${variable} must name the binary under test`);
  return path;
}

// Resolves with the first capture of `pattern` on the child's stdout; rejects when the child
// exits first or stays silent too long. Every stdout line is also kept in `lines`.
function firstMatch(child, pattern, lines, what, stderr) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what}: no start line; stderr: ${stderr()}`)), START_TIMEOUT_MS);
    const reader = createInterface({ input: child.stdout });
    let found = false;
    reader.on('line', (line) => {
      lines.push(line);
      const match = pattern.exec(line);
      if (match && !found) { found = true; clearTimeout(timer); resolve(match[1]); }
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      if (!found) reject(new Error(`${what} exited (${code ?? signal}) before starting; stderr: ${stderr()}`));
    });
  });
}

function exitPromise(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve({ code: child.exitCode, signal: child.signalCode });
    else child.once('exit', (code, signal) => resolve({ code, signal }));
  });
}

async function stopChild(child, exited) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(timer);
  }
}

export async function startServer({ args = [], dataDir } = {}) {
  const ownData = !dataDir;
  const data = dataDir ?? mkdtempSync(join(tmpdir(), 'pavonex-e2e-server-'));
  const child = track(spawn(binary('PAVONEX_SERVER'), ['--port', '0', '--control', '--data', data, ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, QT_LOGGING_RULES: 'pavonex.*.debug=false' },
  }));
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const lines = [];
  const exited = exitPromise(child);
  const hubUrl = await firstMatch(child, SERVER_LISTENING, lines, 'pavonex-server', () => stderr);
  const url = new URL(hubUrl).origin;

  async function control(method, path, body) {
    const response = await fetch(url + path, {
      method,
      body: body === undefined ? undefined : (typeof body === 'string' ? body : JSON.stringify(body)),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
    try { return JSON.parse(text); } catch { return text; }
  }

  return {
    url, hubUrl, dataDir: data, child, exited,
    stderr: () => stderr,
    control,
    async stop() {
      await stopChild(child, exited);
      if (ownData) rmSync(data, { recursive: true, force: true });
    },
    kill() { child.kill('SIGKILL'); return exited; },
  };
}

// Starts the client against the server. `home` keeps the client's preferences (pass the same
// folder to start the same installation again); by default a fresh one is made and removed at stop.
export async function startClient(server, { args = [], home, env = {}, automation = true } = {}) {
  const ownHome = !home;
  const folder = home ?? mkdtempSync(join(tmpdir(), 'pavonex-e2e-home-'));
  const hub = server ? ['--hub', server.hubUrl] : [];
  const child = track(spawn(binary('PAVONEX_CLIENT'), [...hub, ...(automation ? ['--automation', '0'] : []), ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      HOME: folder,
      XDG_CONFIG_HOME: join(folder, '.config'),
      XDG_DATA_HOME: join(folder, '.local', 'share'),
      XDG_CACHE_HOME: join(folder, '.cache'),
      XDG_RUNTIME_DIR: folder,
      QT_QPA_PLATFORM: 'offscreen',
      QT_QUICK_BACKEND: 'software',
      ...env,
    },
  }));
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const stdout = [];
  const exited = exitPromise(child);
  let base = null;
  if (automation) base = await firstMatch(child, AUTOMATION_ON, stdout, 'pavonex', () => stderr);
  else createInterface({ input: child.stdout }).on('line', (line) => stdout.push(line));

  async function call(method, path, body) {
    if (!base) throw new Error('the client runs without its automation surface');
    const response = await fetch(base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const type = response.headers.get('content-type') ?? '';
    const payload = type.startsWith('application/json') ? await response.json() : Buffer.from(await response.arrayBuffer());
    return { status: response.status, body: payload };
  }
  // The answer's body when it succeeded; else an error with the surface's own message.
  async function expectOk(method, path, body) {
    const { status, body: answer } = await call(method, path, body);
    if (status !== 200) {
      const error = new Error(`${method} ${path} ${JSON.stringify(body ?? '')}: ${status} ${answer?.error ?? ''}`);
      error.status = status;
      error.answer = answer;
      throw error;
    }
    return answer;
  }

  const client = {
    base, home: folder, child, exited, stdout,
    stderr: () => stderr,
    call,
    state: () => expectOk('GET', '/state'),
    async tree(path) {
      const answer = await expectOk('GET', '/tree' + (path ? `?path=${encodeURIComponent(path)}` : ''));
      return answer.elements;
    },
    // The element at path, or undefined.
    async element(path) {
      const { status, body } = await call('GET', `/tree?path=${encodeURIComponent(path)}`);
      return status === 200 ? body.elements.find((e) => e.path === path) : undefined;
    },
    tap: (target) => expectOk('POST', '/tap', typeof target === 'string' ? { path: target } : target),
    type: (path, text) => expectOk('POST', '/text', { path, text }),
    // A finger's drag from the element at path (or from { x, y }) by dx, dy window pixels.
    scroll: (target, { dx = 0, dy = 0 }) =>
      expectOk('POST', '/scroll', { ...(typeof target === 'string' ? { path: target } : target), dx, dy }),
    wait: (request) => expectOk('POST', '/wait', { timeout: 20, ...request }),
    // A named key ("Tab", "Enter", "Left", ...) or a text typed key by key, then the key if both;
    // answers what has the keyboard then: { path, role, name }.
    async key(key, { text, modifiers } = {}) {
      const request = { ...(key ? { key } : {}), ...(text !== undefined ? { text } : {}), ...(modifiers ? { modifiers } : {}) };
      return (await expectOk('POST', '/key', request)).focus ?? {};
    },
    async screenshot(file) {
      const png = await expectOk('GET', '/screenshot');
      if (file) writeFileSync(file, png);
      return png;
    },
    log: (since = 0) => expectOk('GET', `/log?since=${since}`),
    // keepHome: leave the home folder for a later start of the same installation (the caller
    // then removes it).
    async stop({ keepHome = false } = {}) {
      await stopChild(child, exited);
      if (ownHome && !keepHome) rmSync(folder, { recursive: true, force: true });
    },
    kill() { child.kill('SIGKILL'); return exited; },
  };
  return client;
}

// Polls `probe` until it returns a truthy value (returned), or fails after `timeoutMs`.
export async function eventually(probe, what, timeoutMs = 20000, stepMs = 100) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await new Promise((resolve) => setTimeout(resolve, stepMs));
  }
}

// Logs in as a guest through the entry screen's play-now button and waits for the lobby.
export async function loginAsGuest(client) {
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPlaynow' });
  await client.tap('LoginScene/startPanel/btnPlaynow');
  await client.wait({ for: 'scene', name: 'HomeScene' });
  return client.state();
}

// The picture of the piece on a board cell ("X - Y", rank 0 on Black's side), or null when the
// cell shows none.
export async function pieceAt(client, cell) {
  const element = await client.element(`PlayChessScene/grid/${cell}/chessItem`);
  return element && element.visible ? (element.picture ?? '') : null;
}

// The half-moves in the match screen's move strip, one row per full move ("12. P2-5 M8.7").
export async function halfMovesPlayed(client) {
  return (await client.tree('PlayChessScene/moveList'))
    .filter((e) => /^PlayChessScene\/moveList\/move \d+$/.test(e.path))
    .reduce((n, row) => n + (row.text ?? '').split(' ').slice(1).filter((m) => m && m !== '…').length, 0);
}

// The player's turn once `played` half-moves are on the board (the turn flag alone may still be
// that of the move just sent).
export async function turnAfter(client, played) {
  await eventually(async () => (await client.state()).match.turn && (await halfMovesPlayed(client)) === played,
    `the player's turn after ${played} half-moves`, 60000, 200);
}

// The player's half of an opening that is legal whatever the bot answers in its first moves
// (cells by board point, rank 0 on Black's side): the central cannon, two soldiers forward.
export const OPENING = {
  red: [['7 - 7', '4 - 7'], ['2 - 6', '2 - 5'], ['6 - 6', '6 - 5']],
  black: [['1 - 2', '4 - 2'], ['6 - 3', '6 - 4'], ['2 - 3', '2 - 4']],
};

// Plays OPENING by taps on the match screen, then waits for the bot's answer to the last, so the
// board shows both sides' moves. Answers the half-moves then on the board and the player's
// moves as { from, to, piece }.
export async function playOpening(client) {
  const rest = () => new Promise((resolve) => setTimeout(resolve, 400));
  const side = (await client.state()).match.side;
  let played = side === 'red' ? 0 : 1;
  const moves = [];
  for (const [from, to] of OPENING[side]) {
    await turnAfter(client, played);
    played += 2;
    const piece = await pieceAt(client, from);
    // The opponent's piece may still be sliding in: a tap then is not taken, so tap again.
    await eventually(async () => {
      const cursor = await client.element(`PlayChessScene/grid/${to}/cursor`);
      if (cursor?.visible) return true;
      await client.tap(`PlayChessScene/grid/${from}`);
      await rest();
      return false;
    }, `${to} marked`, 20000, 600);
    await client.tap(`PlayChessScene/grid/${to}`);
    await rest();
    await eventually(async () => (await pieceAt(client, to)) === piece, `${piece} on ${to}`);
    moves.push({ from, to, piece });
  }
  await turnAfter(client, played);
  return { played, moves };
}
