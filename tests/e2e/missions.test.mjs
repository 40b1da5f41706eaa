// The daily missions end to end: a new guest finds today's missions in the lobby, plays a match against
// a bot, sees the badge of a reward waiting, claims it in the panel and sees the balance grow; a server
// without missions keeps the old answer of the lobby's button.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, startClient, loginAsGuest, eventually } from './lib/pavonex.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function press(client, path) {
  const answer = await client.tap(path);
  await pause(350);
  return answer;
}

const PANEL = 'HomeScene/missionPopup';
const FIRST = `${PANEL}/mission 0`;

// Whether the badge on the lobby's "Nhiệm vụ" button shows.
async function badgeShown(client) {
  return (await client.tree()).some((e) => e.path.endsWith('/questBadge') && e.visible);
}

async function loseAMatchToABot(client) {
  await press(client, 'HomeScene/btnCoTuong');
  await press(client, 'HomeScene/cotuongPopup/buttonParent/level 0');
  const done = await client.element('HomeScene/cotuongPopup/tutorial/btnDone');
  if (done?.visible) await press(client, 'HomeScene/cotuongPopup/tutorial/btnDone');
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
  await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
  await press(client, 'PlayChessScene/btnSurrender');
  await client.wait({ for: 'element', path: 'PlayChessScene/popupSurrender/btnSurrenderYes' });
  await press(client, 'PlayChessScene/popupSurrender/btnSurrenderYes');
  await client.wait({ for: 'element', path: 'PlayChessScene/gameOverPopup/btnCancel', timeout: 30 });
  await press(client, 'PlayChessScene/gameOverPopup/btnCancel');
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
  // The lobby reopens the game choice of the game just played.
  await client.wait({ for: 'element', path: 'HomeScene/bottomBar/btnBack', timeout: 30 });
  await press(client, 'HomeScene/bottomBar/btnBack');
}

test('a mission done in a bot match is claimed in the panel for its gold', async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  await loginAsGuest(client);

  // Today's missions: one match of any game first, nothing done, nothing to claim.
  await press(client, 'HomeScene/btnQuest');
  await client.wait({ for: 'text', text: 'Chơi 1 ván cờ', timeout: 30 });
  await client.wait({ for: 'text', text: '0/1' });
  assert.equal(await badgeShown(client), false);
  // Its button is dimmed, yet a tap says what is left and pays nothing.
  const goldBefore = (await client.state()).user.gold;
  await press(client, `${FIRST}/btnClaim`);
  await client.wait({ for: 'text', text: 'Còn 1 ván nữa là xong nhiệm vụ !' });
  await client.screenshot(`${process.env.PAVONEX_SCREENSHOTS ?? '/tmp'}/missions-not-done.png`);
  assert.equal((await client.state()).user.gold, goldBefore);
  await client.wait({ for: 'element', path: 'HomeScene/Toast', hidden: true, timeout: 10 });
  await press(client, `${PANEL}/btnClose`);

  await loseAMatchToABot(client);
  const goldAfterMatch = await eventually(async () => {
    return (await badgeShown(client)) ? (await client.state()).user.gold : undefined;
  }, 'the badge of a reward waiting', 30000);

  await press(client, 'HomeScene/btnQuest');
  await client.wait({ for: 'text', text: '1/1', timeout: 30 });
  await eventually(async () => (await client.element(`${FIRST}/btnClaim`))?.enabled, 'the claim button');
  await client.screenshot(`${process.env.PAVONEX_SCREENSHOTS ?? '/tmp'}/missions-claimable.png`);
  await press(client, `${FIRST}/btnClaim`);
  await client.wait({ for: 'text', text: 'Bạn đã nhận được 500 HUY CHƯƠNG !', timeout: 30 });
  await client.wait({ for: 'text', text: 'ĐÃ NHẬN' });
  await eventually(async () => (await client.state()).user.gold === goldAfterMatch + 500, 'the reward on the balance');
  await eventually(async () => !(await badgeShown(client)), 'the badge gone');

  // A second tap pays nothing more.
  await press(client, `${FIRST}/btnClaim`);
  await pause(500);
  assert.equal((await client.state()).user.gold, goldAfterMatch + 500);
});

test('a server without missions keeps the lobby button\'s old answer', async (t) => {
  const server = await startServer({ args: ['--no-missions'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  await loginAsGuest(client);
  await press(client, 'HomeScene/btnQuest');
  await client.wait({ for: 'text', text: ' Tính năng chưa cập nhật. Vui lòng quay lại sau !' });
  assert.equal((await client.element(PANEL))?.visible ?? false, false);
});
