// The account ways in through the real window against the real server: registration and a
// later login of the same user on another installation, the server's refusal as a toast, the
// Facebook test login, and the tracking reports of an install, logins and a dynamic link (also
// one handed over by a second launch).
import { test } from 'node:test';
import { createHash } from 'node:crypto';
import assert from 'node:assert/strict';
import { startServer, startClient, eventually } from './lib/pavonex.mjs';

// The identity server and the tracking endpoint are the local server's.
function accountArgs(server) {
  return ['--identity', server.url, '--tracking', server.url, '--support', server.url + '/support'];
}

async function openLoginPanel(client) {
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPLXID' });
  await client.tap('LoginScene/startPanel/btnPLXID');
  await client.wait({ for: 'element', path: 'LoginScene/loginPanel/username' });
}

async function register(client, name, password) {
  await openLoginPanel(client);
  await client.tap('LoginScene/loginPanel/btnRegister');
  await client.wait({ for: 'element', path: 'LoginScene/registerPanel/username' });
  await client.type('LoginScene/registerPanel/username', name);
  await client.type('LoginScene/registerPanel/password', password);
  await client.type('LoginScene/registerPanel/confirmPassword', password);
  await client.tap('LoginScene/registerPanel/btnRegister');
}

async function logIn(client, name, password, { panelOpen = false } = {}) {
  if (!panelOpen) await openLoginPanel(client);
  await client.type('LoginScene/loginPanel/username', name);
  const typed = await client.type('LoginScene/loginPanel/password', password);
  assert.notEqual(typed.text, password); // the surface never shows a password
  await client.tap('LoginScene/loginPanel/btnLogin');
}

test('a registered user logs in again on another installation as the same user', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());

  const first = await startClient(server, { args: accountArgs(server) });
  await register(first, 'e2e_lan', 'mật khẩu 1');
  await first.wait({ for: 'scene', name: 'HomeScene' });
  const registered = (await first.state()).user.id;
  await first.stop();

  const second = await startClient(server, { args: accountArgs(server) });
  t.after(() => second.stop());
  await logIn(second, 'wrong_user', 'x');
  await second.wait({ for: 'text', text: 'Sai tên đăng nhập hoặc mật khẩu' });
  assert.equal((await second.state()).scene, 'LoginScene');
  await logIn(second, 'E2E_LAN', 'mật khẩu 1', { panelOpen: true });
  await second.wait({ for: 'scene', name: 'HomeScene' });
  assert.equal((await second.state()).user.id, registered);

  // Neither the password nor its digest (non-ASCII letters hashed as '?') is in the client's log or
  // on the automation surface.
  const digest = createHash('md5').update('m?t kh?u 1', 'ascii').digest('hex');
  const seen = JSON.stringify(await second.log(0)) + JSON.stringify(await second.tree());
  assert.ok(!seen.includes('mật khẩu 1'));
  assert.ok(!seen.includes(digest));
});

test('the Facebook test user signs in through the desktop layer', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server, { args: [...accountArgs(server), '--facebook-test-user', 'Lan'] });
  t.after(() => client.stop());
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnFacebook' });
  await client.tap('LoginScene/startPanel/btnFacebook');
  await client.wait({ for: 'scene', name: 'HomeScene' });
  assert.equal((await client.state()).connected, true);
});

test('install, logins and the first dynamic link reach the tracking endpoint', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const args = [...accountArgs(server), '--device-platform', 'android'];
  const client = await startClient(server, {
    args: [...args, 'pavonex://open?utm_campaign=tet&utm_source=zalo&partner=p7'],
  });
  const home = client.home;
  const install = await eventually(async () => {
    const rows = await server.control('GET', '/control-tracking/reports?event=INSTALL');
    return rows.length === 1 && rows[0];
  }, 'the install report');
  assert.equal(install.app_code, 'PAVONEX');
  assert.equal(install.os, '1');
  assert.equal(install.uid, '');
  assert.ok(install.device_id.length > 0);

  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPlaynow' });
  await client.tap('LoginScene/startPanel/btnPlaynow');
  await client.wait({ for: 'scene', name: 'HomeScene' });
  const user = (await client.state()).user.id;

  // A second launch hands its link to the running client and ends at once.
  const second = await startClient(server, {
    args: [...args, 'pavonex://open?utm_campaign=later'], home, automation: false,
  });
  const ended = await second.exited;
  assert.equal(ended.code, 0);
  await client.stop({ keepHome: true });

  // The next start logs in with the stored token: a second login, no second install.
  const again = await startClient(server, { args, home });
  t.after(() => again.stop());
  await again.wait({ for: 'scene', name: 'HomeScene' });
  const logins = await eventually(async () => {
    const rows = await server.control('GET', '/control-tracking/reports?event=LOGIN');
    return rows.length === 2 && rows;
  }, 'two login reports');
  for (const row of logins) {
    assert.equal(row.uid, String(user));
    assert.equal(row.utm_campaign, 'tet');
    assert.equal(row.utm_source, 'zalo');
  }
  assert.equal((await server.control('GET', '/control-tracking/reports?event=INSTALL')).length, 1);
});
