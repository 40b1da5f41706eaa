// A new player's way back to the board, end to end: a new guest loses a first match, is refused
// the next one for lack of gold, takes the daily relief from the refusal and plays again; and the
// lucky wheel, reached from the same refusal, tells what a spin costs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, startClient, loginAsGuest, eventually } from './lib/pavonex.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function press(client, path) {
  const answer = await client.tap(path);
  await pause(350);
  return answer;
}

// The path of the one element whose path ends so, once it is shown.
async function shownPath(client, ending, what) {
  return eventually(async () => {
    const found = (await client.tree()).find((e) => e.path.endsWith(ending) && e.visible);
    return found?.path;
  }, what, 30000);
}

async function findGame(client) {
  await press(client, 'HomeScene/cotuongPopup/buttonParent/level 0');
  const done = await client.element('HomeScene/cotuongPopup/tutorial/btnDone');
  if (done?.visible) await press(client, 'HomeScene/cotuongPopup/tutorial/btnDone');
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
}

async function loseAMatch(client) {
  await findGame(client);
  await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
  await press(client, 'PlayChessScene/btnSurrender');
  await client.wait({ for: 'element', path: 'PlayChessScene/popupSurrender/btnSurrenderYes' });
  await press(client, 'PlayChessScene/popupSurrender/btnSurrenderYes');
  await client.wait({ for: 'element', path: 'PlayChessScene/gameOverPopup/btnCancel', timeout: 30 });
  await press(client, 'PlayChessScene/gameOverPopup/btnCancel');
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
}

test('a new guest who lost the first match takes the relief from the refusal and plays again', async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const first = await loginAsGuest(client);
  assert.equal(first.user.gold, 2000);
  await press(client, 'HomeScene/btnCoTuong');
  await loseAMatch(client);
  await eventually(async () => (await client.state()).user.gold < 2000, 'the stake lost');

  // Refused for lack of gold: the text as before, with the ways to more gold.
  await findGame(client);
  await client.wait({ for: 'text', text: 'Bạn không đủ tiền để tham gia sàn đấu này !', timeout: 30 });
  const relief = await shownPath(client, '/reliefBtn', 'the relief button');
  assert.ok(await shownPath(client, '/wheelBtn', 'the wheel button'));
  assert.ok(await shownPath(client, '/shopBtn', 'the shop button'));
  const before = (await client.state()).user.gold;
  await press(client, relief);
  await client.wait({ for: 'text', text: 'Bạn đã nhận được 2.000 HUY CHƯƠNG hỗ trợ.\nHôm nay còn 2 lượt hỗ trợ.', timeout: 30 });
  await eventually(async () => (await client.state()).user.gold === before + 2000, 'the relief credited');
  const record = await server.control('GET', `/control/user?id=${first.user.id}`);
  assert.equal(record.Gold, before + 2000);

  // OK leads back to the game's levels; the same level now finds a game.
  await press(client, await shownPath(client, '/okBtn', 'the OK of the message'));
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/buttonParent/level 0' });
  await findGame(client);
  await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
  await eventually(async () => (await client.state()).match.status === 2, 'playing again', 30000);
});

test('the refusal\'s wheel opens the wheel in the lobby, which shows the free spin and the price', async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const state = await loginAsGuest(client);
  await server.control('POST', `/control-lobby/balance/gold?id=${state.user.id}&delta=-1500`);
  await press(client, 'HomeScene/btnCoTuong');
  await findGame(client);
  await press(client, await shownPath(client, '/wheelBtn', 'the wheel button'));
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
  await client.wait({ for: 'text', text: 'Còn 1 lượt quay miễn phí\nSau đó mỗi lượt: 200 HUY CHƯƠNG', timeout: 30 });
  assert.ok(await shownPath(client, '/btnSpin', 'the spin button'));
});
