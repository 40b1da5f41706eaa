// The client's automation surface against the real server: what it shows, what it refuses, and
// that no credential ever leaves through it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { createHash } from 'node:crypto';
import { rmSync } from 'node:fs';
import { startServer, startClient, loginAsGuest } from './lib/pavonex.mjs';

// A raw request, so headers a browser would send (Host, Origin) can be set by hand.
function rawRequest(base, { method = 'GET', path = '/state', headers = {}, body } = {}) {
  const url = new URL(base);
  return new Promise((resolve, reject) => {
    const req = request({ host: url.hostname, port: url.port, method, path, headers, setHost: !('Host' in headers) },
      (res) => {
        let data = '';
        res.on('data', (chunk) => { data += chunk; });
        res.on('end', () => resolve({ status: res.statusCode, body: data }));
      });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

test('a guest login through the play-now button reaches the lobby, and /state names the user', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());

  const before = await client.state();
  assert.equal(before.scene, 'LoginScene');
  assert.equal(before.connected, false);
  const button = await client.element('LoginScene/startPanel/btnPlaynow');
  assert.equal(button.kind, 'button');
  assert.equal(button.text, 'CHƠI NGAY');
  assert.ok(button.visible && button.enabled);
  assert.ok(button.rect.width > 0 && button.rect.height > 0);

  const tapped = await client.tap('LoginScene/startPanel/btnPlaynow');
  assert.equal(tapped.hit, 'LoginScene/startPanel/btnPlaynow');
  await client.wait({ for: 'scene', name: 'HomeScene' });
  const after = await client.state();
  assert.equal(after.scene, 'HomeScene');
  assert.equal(after.connected, true);
  const record = await server.control('GET', `/control/user?id=${after.user.id}`);
  assert.equal(after.user.name, record.DisplayName);
  assert.equal(after.user.gold, record.Gold);
  assert.equal(after.user.rating, record.Elo);
  assert.notEqual(after.user.id, '0');
});

test('taps on missing, hidden and covered elements are refused with the reason', async (t) => {
  // A hub that takes the connection and never answers keeps the waiting overlay up.
  const silent = createServer(() => {});
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  t.after(() => silent.close());
  const client = await startClient(null, { args: ['--hub', `http://127.0.0.1:${silent.address().port}/main`] });
  t.after(() => client.stop());
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPlaynow' });

  const missing = await client.call('POST', '/tap', { path: 'LoginScene/noSuchButton' });
  assert.equal(missing.status, 404);
  assert.match(missing.body.error, /no element at LoginScene\/noSuchButton/);
  const hidden = await client.call('POST', '/tap', { path: 'LoginScene/loading' });
  assert.equal(hidden.status, 409);
  assert.match(hidden.body.error, /hidden/);

  await client.tap('LoginScene/startPanel/btnPlaynow');
  await client.wait({ for: 'element', path: 'LoginScene/loading' });
  const covered = await client.call('POST', '/tap', { path: 'LoginScene/startPanel/btnPlaynow' });
  assert.equal(covered.status, 409);
  assert.match(covered.body.error, /covered by LoginScene\/loading/);
  // A point tap is not refused: it lands on whatever takes it, here the overlay.
  const point = await client.tap({ x: 200, y: 520 });
  assert.equal(point.hit, 'LoginScene/loading');
});

test('bad requests get a 4xx with a one-line error, and the window goes on answering', async (t) => {
  const client = await startClient(null, { args: ['--hub', 'http://127.0.0.1:9/main'] });
  t.after(() => client.stop());
  const cases = [
    { what: 'unknown route', method: 'GET', path: '/nothing', status: 404 },
    { what: 'wrong method', method: 'GET', path: '/tap', status: 405 },
    { what: 'body not JSON', method: 'POST', path: '/tap', body: '{not json', status: 400 },
    { what: 'body not an object', method: 'POST', path: '/wait', body: '[1]', status: 400 },
    { what: 'tap without target', method: 'POST', path: '/tap', body: '{}', status: 400 },
    { what: 'tap outside the window', method: 'POST', path: '/tap', body: '{"x":-5,"y":3}', status: 400 },
    { what: 'text into a button', method: 'POST', path: '/text',
      body: '{"path":"LoginScene/startPanel/btnPlaynow","text":"a"}', status: 409 },
    { what: 'text without text', method: 'POST', path: '/text', body: '{"path":"LoginScene"}', status: 400 },
    { what: 'wait for nothing known', method: 'POST', path: '/wait', body: '{"for":"weather"}', status: 400 },
    { what: 'wait with a bad timeout', method: 'POST', path: '/wait', body: '{"for":"text","text":"x","timeout":-1}', status: 400 },
    { what: 'wait that runs out', method: 'POST', path: '/wait', body: '{"for":"scene","name":"HomeScene","timeout":0.2}', status: 408 },
    { what: 'log since a non-number', method: 'GET', path: '/log?since=abc', status: 400 },
    { what: 'tree of a missing path', method: 'GET', path: '/tree?path=LoginScene/none', status: 404 },
    { what: 'a browser page (Origin)', method: 'GET', path: '/state', headers: { Origin: 'http://example.test' }, status: 403 },
    { what: 'a rebound name (Host)', method: 'GET', path: '/state', headers: { Host: 'attacker.test:80' }, status: 403 },
    { what: 'oversized head', method: 'GET', path: '/state', headers: { 'X-Big': 'a'.repeat(20000) }, status: 431 },
  ];
  for (const c of cases) {
    const answer = await rawRequest(client.base, {
      method: c.method, path: c.path, body: c.body,
      headers: { ...(c.body ? { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(c.body) } : {}), ...c.headers },
    });
    assert.equal(answer.status, c.status, `${c.what}: ${answer.body}`);
    const lines = answer.body.trim().split('\n');
    assert.equal(lines.length, 1, c.what);
    assert.equal(typeof JSON.parse(lines[0]).error, 'string', c.what);
  }
  assert.equal((await client.state()).scene, 'LoginScene');
});

test('the login token never appears in any answer of the surface', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const first = await startClient(server);
  await loginAsGuest(first);
  // The same installation again logs in at once with its stored token: the server lists the start
  // of the token's SHA-256 digest in the login query, so the test knows what must never show.
  await first.stop({ keepHome: true });
  const client = await startClient(server, { home: first.home });
  t.after(() => client.stop().then(() => rmSync(first.home, { recursive: true, force: true })));
  await client.wait({ for: 'scene', name: 'HomeScene' });
  const connections = await server.control('GET', '/control/connections');
  const digests = connections.flatMap((c) => Object.entries(c.query))
    .filter(([key, value]) => ['token', 'gtoken'].includes(key) && value.startsWith('sha256:'))
    .map(([, value]) => value.slice('sha256:'.length));
  assert.ok(digests.length > 0, 'the second start logged in with the stored token');

  // Hub tokens are 64 hexadecimal digits: every such run of an answer is checked against the digests.
  const leaks = (text) => {
    for (const run of text.match(/[0-9a-fA-F]{64,}/g) ?? [])
      for (let at = 0; at + 64 <= run.length; ++at) {
        const digest = createHash('sha256').update(run.slice(at, at + 64)).digest('hex');
        if (digests.some((d) => digest.startsWith(d))) return true;
      }
    return false;
  };
  const answers = [
    JSON.stringify(await client.state()),
    JSON.stringify(await client.tree()),
    JSON.stringify(await client.log(0)),
    client.stdout.join('\n'),
  ];
  for (const answer of answers) assert.ok(!leaks(answer), 'a credential leaked through the surface');
  const png = await client.screenshot();
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
});

test('the log is read from a mark, and waits answer at once when they already hold', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const first = await client.log(0);
  assert.ok(first.lines.length > 0);
  await loginAsGuest(client);
  const later = await client.log(first.next);
  assert.ok(later.lines.length > 0);
  assert.ok(!later.lines.includes(first.lines[0]) || first.lines.length === 0);
  const none = await client.log(later.next);
  assert.ok(none.lines.length <= 2, 'only lines written after the mark');
  const start = Date.now();
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 5 });
  await client.wait({ for: 'text', text: 'TRẬN ĐẤU NỔI BẬT', timeout: 5 });
  assert.ok(Date.now() - start < 5000);
});

test('--help lists the options without a display, and an unknown option is an error', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.QT_QPA_PLATFORM;
  const help = spawnSync(process.env.PAVONEX_CLIENT, ['--help'], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(help.status, 0, help.stderr);
  for (const option of ['--automation', '--play', '--stake', '--auto-moves', '--think-ms', '--matches', '--scene',
    '--screenshot', '--hub', '--partner-key', '--size'])
    assert.ok(help.stdout.includes(option), `--help names ${option}`);
  const unknown = spawnSync(process.env.PAVONEX_CLIENT, ['--no-such-option'], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(unknown.status, 2);
  assert.equal(unknown.stderr.trim().split('\n').length, 1);
  assert.match(unknown.stderr, /no-such-option/);
  const badValue = spawnSync(process.env.PAVONEX_CLIENT, ['--stake', '7', '--play', 'cotuong'], { env, encoding: 'utf8', timeout: 20000 });
  assert.equal(badValue.status, 2);
  assert.match(badValue.stderr, /--stake/);
  for (const size of ['960', '960x', 'x540', '10x10', 'axb'].map((value) => ['--size', value])) {
    const bad = spawnSync(process.env.PAVONEX_CLIENT, size, { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(bad.status, 2, size.join(' '));
    assert.match(bad.stderr, /--size/);
  }
});

test('--size gives the window its shape, and the screen is laid out for it', async (t) => {
  const client = await startClient(null, { args: ['--hub', 'http://127.0.0.1:9/main', '--size', '960x540'] });
  t.after(() => client.stop());
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPlaynow' });
  const png = await client.screenshot();
  // The PNG's header holds the width and the height.
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [960, 540]);
  const button = await client.element('LoginScene/startPanel/btnPlaynow');
  assert.ok(button.visible && button.rect.x + button.rect.width <= 960 && button.rect.y + button.rect.height <= 540);
});

test('a wait longer than ten seconds runs to its own time-out and answers 408', async (t) => {
  const client = await startClient(null, { args: ['--hub', 'http://127.0.0.1:9/main'] });
  t.after(() => client.stop());
  const start = Date.now();
  const { status, body } = await client.call('POST', '/wait', { for: 'text', text: 'không bao giờ hiện', timeout: 12 });
  assert.equal(status, 408);
  assert.match(body.error, /timed out waiting for text không bao giờ hiện/);
  assert.ok(Date.now() - start >= 12000, 'not before the time asked for');
});

test('a finger\'s drag scrolls a list: the last board theme comes into reach', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  await loginAsGuest(client);
  await client.tap('HomeScene/userInfo/goldBalance/addGoldButton');
  const panel = 'HomeScene/shopPopup/panelVang';
  const last = `${panel}/listTableContentObject/theme 8/btnTable`;
  await client.wait({ for: 'element', path: panel });
  const out = await client.call('POST', '/tap', { path: last });
  assert.equal(out.status, 409, 'below the fold at first');
  // Drags up from the middle of the list until the last theme is in sight.
  for (let i = 0; i < 12 && !(await client.element(last))?.visible; i++) {
    const drag = await client.scroll(panel, { dy: -250 });
    assert.equal(drag.to.y, drag.from.y - 250);
  }
  await client.tap(last);
  const name = await client.element(`${panel}/focusName`);
  assert.equal(name.text, 'Sơn Mài');
  // Refusals: nothing to drag by, and a start outside the window.
  assert.equal((await client.call('POST', '/scroll', { path: panel })).status, 400);
  assert.equal((await client.call('POST', '/scroll', { x: -5, y: 10, dy: 10 })).status, 400);
  assert.equal((await client.call('POST', '/scroll', { path: 'HomeScene/nothing', dy: 10 })).status, 404);
});

test('typing goes through the input method: Vietnamese text, replacing what was there, passwords as stars', async (t) => {
  const client = await startClient(null, { args: ['--hub', 'http://127.0.0.1:9/main'] });
  t.after(() => client.stop());
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPLXID' });
  await client.tap('LoginScene/startPanel/btnPLXID');
  await client.wait({ for: 'element', path: 'LoginScene/loginPanel/username' });

  await client.type('LoginScene/loginPanel/username', 'first');
  const typed = await client.type('LoginScene/loginPanel/username', 'Hòa Bình');
  assert.equal(typed.text, 'Hòa Bình');
  assert.equal((await client.element('LoginScene/loginPanel/username')).text, 'Hòa Bình');

  const secret = 'mật-khẩu-42';
  const password = await client.type('LoginScene/loginPanel/password', secret);
  assert.equal(password.text, '*'.repeat(secret.length));
  const tree = JSON.stringify(await client.tree());
  assert.ok(!tree.includes(secret), 'the password shows only as stars');
  assert.ok(!JSON.stringify(await client.log(0)).includes(secret));

  // A field that is not shown takes nothing.
  const hidden = await client.call('POST', '/text', { path: 'LoginScene/registerPanel/username', text: 'x' });
  assert.equal(hidden.status, 409);
});
