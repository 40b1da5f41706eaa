// The lobby end to end: the real client against the real server, driven through the automation
// surface as a finger would: balances, both stake choices with their explanations and the
// server's level switches, a stake leading to the match screen, watching a running match from
// its highlighted row, a rename and a balance moved by the server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, startClient, loginAsGuest, eventually } from './lib/pavonex.mjs';

// Ten quick taps in a row open the debug console (a hidden gesture); a finger here pauses a
// little after each tap, as a player would.
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function press(client, path) {
  const answer = await client.tap(path);
  await pause(350);
  return answer;
}

async function lobby(t, serverArgs = {}) {
  const server = await startServer(serverArgs);
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const state = await loginAsGuest(client);
  return { server, client, state };
}

async function shown(client, path) {
  return (await client.element(path))?.visible === true;
}

async function textOf(client, path) {
  const element = await client.element(path);
  return element?.text;
}

test('the lobby shows the user of the server, and a balance moved by the server floats in', async (t) => {
  const { server, client, state } = await lobby(t);
  const record = await server.control('GET', `/control/user?id=${state.user.id}`);
  assert.equal(await textOf(client, 'HomeScene/userInfo/displayName'), record.DisplayName);
  assert.equal(await textOf(client, 'HomeScene/userInfo/goldBalance/gold'), '2K');
  const moved = await server.control('POST', `/control-lobby/balance/gold?id=${state.user.id}&delta=1500`);
  assert.equal(moved.Value, record.Gold + 1500);
  await client.wait({ for: 'text', text: '+1500' });
  await eventually(async () => (await textOf(client, 'HomeScene/userInfo/goldBalance/gold')) === '3.5K', 'the new gold');
  assert.equal((await client.state()).user.gold, record.Gold + 1500);
});

test('each game opens its levels; an explanation remembered once is not shown again, in either game', async (t) => {
  const { client } = await lobby(t);
  await press(client, 'HomeScene/btnCoTuong');
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/buttonParent/level 2' });
  assert.ok(await client.element('HomeScene/bottomBar/btnBack'), 'the back button replaces the wheel');
  await press(client, 'HomeScene/cotuongPopup/buttonParent/level 2');
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/tutorial/text 2' });
  await press(client, 'HomeScene/cotuongPopup/tutorial/btnClose');
  await press(client, 'HomeScene/cotuongPopup/btnOtherGame');
  await client.wait({ for: 'element', path: 'HomeScene/coupPopup/buttonParent/level 2' });
  // Remembered in the face-down game, refused for lack of gold, remembered all the same.
  await press(client, 'HomeScene/coupPopup/buttonParent/level 2');
  await client.wait({ for: 'element', path: 'HomeScene/coupPopup/tutorial/remember' });
  await press(client, 'HomeScene/coupPopup/tutorial/remember');
  await press(client, 'HomeScene/coupPopup/tutorial/btnDone');
  await client.wait({ for: 'text', text: 'Bạn không đủ điều kiện tham gia sàn đấu !' });
  assert.equal((await client.state()).scene, 'HomeScene');
  await press(client, 'HomeScene/coupPopup/tutorial/btnClose');
  await press(client, 'HomeScene/coupPopup/btnOtherGame');
  // The same level of the other game goes straight to the match screen.
  await press(client, 'HomeScene/cotuongPopup/buttonParent/level 2');
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
  const state = await client.state();
  assert.equal(state.match.gameType, 1);
  assert.equal(state.match.stake, 2);
});

test('a level switched off by the server is hidden, and the lowest level leads to the match screen', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const config = await server.control('GET', '/control/config');
  await server.control('POST', '/control/config', { ...config, CUMode01: false, CTMode04: false });
  const client = await startClient(server);
  t.after(() => client.stop());
  await loginAsGuest(client);
  await press(client, 'HomeScene/btnCoUp');
  await client.wait({ for: 'element', path: 'HomeScene/coupPopup/buttonParent/level 0' });
  assert.equal(await shown(client, 'HomeScene/coupPopup/buttonParent/level 1'), false);
  assert.equal(await shown(client, 'HomeScene/coupPopup/buttonParent/level 4'), true);
  await press(client, 'HomeScene/coupPopup/btnOtherGame');
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/buttonParent/level 3' });
  assert.equal(await shown(client, 'HomeScene/cotuongPopup/buttonParent/level 4'), false);
  await press(client, 'HomeScene/bottomBar/btnBack');
  await client.wait({ for: 'element', path: 'HomeScene/bottomBar/btnGift' });
  // A new guest has the least gold of the lowest face-down level.
  await press(client, 'HomeScene/btnCoUp');
  await press(client, 'HomeScene/coupPopup/buttonParent/level 0');
  await press(client, 'HomeScene/coupPopup/tutorial/btnDone');
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
  assert.equal((await client.state()).match.gameType, 0);
});

test('a running match between two players shows as a highlighted row, and its row opens it to watch', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const players = [];
  for (let i = 0; i < 2; i++) {
    const player = await startClient(server);
    t.after(() => player.stop());
    players.push(await loginAsGuest(player));
  }
  const started = await server.control('POST',
    `/control-match/start?player1=${players[0].user.id}&player2=${players[1].user.id}&game=1&stake=3`);
  assert.ok(started.MatchId);
  const watcher = await startClient(server);
  t.after(() => watcher.stop());
  await loginAsGuest(watcher);
  const row = `HomeScene/importantMatchesContent/match ${started.MatchId}`;
  await watcher.wait({ for: 'element', path: row });
  const players1 = await textOf(watcher, `${row}/playerText`);
  assert.equal(players1, `Người chơi : ${players[0].user.name.toUpperCase()}  vs  ${players[1].user.name.toUpperCase()}`);
  assert.equal(await textOf(watcher, `${row}/rankText`), 'Cấp bậc : TINH ANH');
  await press(watcher, row);
  await watcher.wait({ for: 'scene', name: 'PlayChessScene' });
  const state = await watcher.state();
  assert.equal(state.match.watcher, true);
  assert.equal(state.match.gameType, 1);
  assert.equal(state.match.stake, 3);
});

test('a rename through the panel is refused with its line, then accepted and kept by the server', async (t) => {
  const { server, client, state } = await lobby(t);
  const other = await startClient(server);
  t.after(() => other.stop());
  const otherState = await loginAsGuest(other);
  await press(client, 'HomeScene/userInfo/avatarButton');
  await press(client, 'HomeScene/userDetailInfoPanel/renamePanelButton');
  await client.wait({ for: 'element', path: 'HomeScene/userRenamePanel/userRenameInputField' });
  // The other player's name, in another case, is taken.
  await client.type('HomeScene/userRenamePanel/userRenameInputField', otherState.user.name.toLowerCase());
  await press(client, 'HomeScene/userRenamePanel/renameButton');
  await client.wait({ for: 'text', text: 'Tên người dùng đã tồn tại' });
  await client.type('HomeScene/userRenamePanel/userRenameInputField', 'Tên dài quá mười hai');
  await press(client, 'HomeScene/userRenamePanel/renameButton');
  await client.wait({ for: 'text', text: 'Tên của bạn đã quá 12 ký tự' });
  await client.type('HomeScene/userRenamePanel/userRenameInputField', 'Kỳ Thủ Hòa');
  await press(client, 'HomeScene/userRenamePanel/renameButton');
  await client.wait({ for: 'text', text: 'Đổi tên thành công' });
  assert.equal(await textOf(client, 'HomeScene/userInfo/displayName'), 'Kỳ Thủ Hòa');
  const record = await server.control('GET', `/control/user?id=${state.user.id}`);
  assert.equal(record.DisplayName, 'Kỳ Thủ Hòa');
  // Seen by another client: the new name on the row of a match it can watch.
  const match = await server.control('POST', `/control-match/start?player1=${state.user.id}&player2=${otherState.user.id}`);
  const third = await startClient(server);
  t.after(() => third.stop());
  await loginAsGuest(third);
  const row = `HomeScene/importantMatchesContent/match ${match.MatchId}/playerText`;
  await third.wait({ for: 'element', path: row });
  assert.match(await textOf(third, row), /KỲ THỦ HÒA/);
});

test('news and inbox messages added on the server reach the next login, and the inbox marks them read', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const before = await server.control('GET', '/control-lobby/news');
  const added = await server.control('POST', '/control-lobby/news', { Banner: 'banner-2.png', Link: 'https://pavonex.example/tet' });
  await server.control('POST', `/control-lobby/news/remove?id=${before[0].Id}`);
  // A news item without picture or link is refused.
  const refused = await fetch(`${server.url}/control-lobby/news`, { method: 'POST', body: JSON.stringify({ Banner: '', Link: 'x' }) });
  assert.equal(refused.status, 400);
  const news = await server.control('GET', '/control-lobby/news');
  assert.deepEqual(news.map((n) => n.Id), [...before.slice(1).map((n) => n.Id), added.Id]);
  const message = await server.control('POST', '/control-lobby/inbox', { Title: 'Quà Tết', Description: 'Nhận ngay 5.000 HUY CHƯƠNG khi vào bàn TÂN BINH hôm nay.' });
  assert.ok(message.Id);
  const client = await startClient(server);
  t.after(() => client.stop());
  await loginAsGuest(client);
  for (let i = 0; i < news.length; i++)
    assert.ok(await client.element(`HomeScene/banners/banner ${i}`), `banner ${i}`);
  assert.equal(await textOf(client, 'HomeScene/bottomBar/btnMessage/messageBadge'), '3');
  await press(client, 'HomeScene/bottomBar/btnMessage');
  const row = `HomeScene/messagePopup/content/message ${message.Id}`;
  await client.wait({ for: 'element', path: row });
  await press(client, `${row}/btnView`);
  await client.wait({ for: 'text', text: 'Nhận ngay 5.000 HUY CHƯƠNG khi vào bàn TÂN BINH hôm nay.' });
  assert.equal(await textOf(client, 'HomeScene/bottomBar/btnMessage/messageBadge'), '2');
});

test('after a match the player comes back to the lobby with the game\'s choice open', async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  await loginAsGuest(client);
  await press(client, 'HomeScene/btnCoTuong');
  await press(client, 'HomeScene/cotuongPopup/buttonParent/level 0');
  await press(client, 'HomeScene/cotuongPopup/tutorial/btnDone');
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
  await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
  // Surrender ends the match at once, on the result panel; its leave button goes to the lobby.
  await press(client, 'PlayChessScene/btnSurrender');
  await client.wait({ for: 'element', path: 'PlayChessScene/popupSurrender/btnSurrenderYes' });
  await press(client, 'PlayChessScene/popupSurrender/btnSurrenderYes');
  await client.wait({ for: 'element', path: 'PlayChessScene/gameOverPopup/btnCancel', timeout: 30 });
  await press(client, 'PlayChessScene/gameOverPopup/btnCancel');
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/buttonParent/level 0' });
  const state = await client.state();
  assert.equal(state.match.game, 'cotuong');
});
