// Rematches end to end: the real client, offscreen, against the real pavonex-server. A match
// against a server bot ends on its result panel, "TÁI ĐẤU" is accepted by the bot and the next match
// starts on the same screen with the colours swapped; two clients seated together, where one
// offers a rematch and the other refuses it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startServer, startClient, eventually, loginAsGuest } from './lib/pavonex.mjs';

const SHOTS = process.env.PAVONEX_SCREENSHOT_DIR ?? join(tmpdir(), 'pavonex-e2e-shots');
mkdirSync(SHOTS, { recursive: true });

// Enough gold for a lost match and the rematch after it.
const RICH = ['--starting-gold', '100000'];
const PANEL = 'PlayChessScene/gameOverPopup';
const REMATCH = `${PANEL}/rematch`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// A tap, then a pause, as a person taps (quick runs of taps open the debug console).
async function press(client, path) {
  await client.tap(path);
  await pause(350);
}

async function shown(client, path) {
  const element = await client.element(path);
  return element && element.visible ? element : undefined;
}

// From the lobby to the match screen at the lowest stake of a game, past its explanation.
async function search(client, game) {
  const popup = game === 'coup' ? 'coupPopup' : 'cotuongPopup';
  await press(client, game === 'coup' ? 'HomeScene/btnCoUp' : 'HomeScene/btnCoTuong');
  await client.wait({ for: 'element', path: `HomeScene/${popup}/buttonParent/level 0` });
  await press(client, `HomeScene/${popup}/buttonParent/level 0`);
  const done = await client.element(`HomeScene/${popup}/tutorial/btnDone`);
  if (done?.visible) await press(client, `HomeScene/${popup}/tutorial/btnDone`);
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
}

async function surrender(client) {
  await press(client, 'PlayChessScene/btnSurrender');
  await client.wait({ for: 'element', path: 'PlayChessScene/popupSurrender/btnSurrenderYes' });
  await press(client, 'PlayChessScene/popupSurrender/btnSurrenderYes');
}

const statusOf = async (client) => (await client.element(`${REMATCH}/status`))?.text ?? '';

test('a match against a server bot, its result panel, and a rematch the bot accepts', { timeout: 240000 }, async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300', ...RICH] });
  t.after(() => server.stop());
  const client = await startClient(server, { args: ['--size', '405x720'] });
  t.after(() => client.stop());
  await loginAsGuest(client);
  await search(client, 'cotuong');
  await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
  const first = (await client.state()).match;
  const userId = (await client.state()).user.id;
  const [running] = (await server.control('GET', '/control-match/list')).Games
    .filter((g) => String(g.Player1Id) === userId || String(g.Player2Id) === userId);
  assert.ok(running, 'a match against the bot');

  await surrender(client);
  await eventually(() => shown(client, `${REMATCH}/btnRematch`), 'the rematch button on the result panel', 30000);
  assert.ok(await shown(client, `${PANEL}/btnPlayAgain`));
  assert.ok(await shown(client, `${PANEL}/btnCancel`));
  // Both ways on cost the lowest level's stake again: said before either is tapped.
  assert.equal((await shown(client, `${PANEL}/nextStake`))?.text, 'Mức cược ván mới: 1.000 HUY CHƯƠNG');
  await client.screenshot(join(SHOTS, 'e2e-rematch-panel.png'));

  await press(client, `${REMATCH}/btnRematch`);
  // The bot accepts: the next match on the same screen, the colours swapped.
  await eventually(async () => !(await shown(client, PANEL)) && (await shown(client, 'PlayChessScene/grid/4 - 9')),
    'the rematch on the board', 30000);
  const second = (await client.state()).match;
  assert.equal(second.status, 2);
  assert.notEqual(second.side, first.side);
  assert.equal((await client.state()).scene, 'PlayChessScene');
  const games = (await server.control('GET', '/control-match/list')).Games
    .filter((g) => String(g.Player1Id) === userId || String(g.Player2Id) === userId);
  assert.equal(games.length, 1);
  assert.notEqual(games[0].Id, running.Id);
  assert.equal(games[0].GameType, running.GameType);
  assert.equal(games[0].TimeType, running.TimeType);
  await client.screenshot(join(SHOTS, 'e2e-rematch-started.png'));
});

test('two clients after their match: one offers a rematch and the other refuses it', { timeout: 240000 }, async (t) => {
  const server = await startServer({ args: ['--bot-wait', '600000', ...RICH] });
  t.after(() => server.stop());
  const offerer = await startClient(server, { args: ['--size', '360x800'] });
  t.after(() => offerer.stop());
  const other = await startClient(server, { args: ['--size', '960x540'] });
  t.after(() => other.stop());
  // Searching different games, so the server does not pair them; the match control seats them.
  await loginAsGuest(offerer);
  await loginAsGuest(other);
  await search(offerer, 'cotuong');
  await search(other, 'coup');
  const offererId = (await offerer.state()).user.id;
  const otherState = await other.state();
  await eventually(async () => {
    const users = await server.control('GET', '/control/users');
    return users.filter((u) => String(u.UserId) === offererId || String(u.UserId) === otherState.user.id)
      .every((u) => u.Status === 1);
  }, 'both searching');
  await server.control('POST', `/control-match/start?player1=${offererId}&player2=${otherState.user.id}&game=1&red=1`);
  for (const client of [offerer, other])
    await eventually(async () => (await client.state()).match.status === 2 && (await shown(client, 'PlayChessScene/grid/4 - 9')),
      'the match on screen');

  await surrender(other);
  for (const client of [offerer, other])
    await eventually(() => shown(client, `${REMATCH}/btnRematch`), 'the rematch button', 30000);
  await press(offerer, `${REMATCH}/btnRematch`);
  await eventually(async () => (await statusOf(offerer)) === 'Đang chờ đối thủ…', 'the waiting line');
  assert.ok(await shown(offerer, `${REMATCH}/waiting`), 'the spinner');
  await offerer.screenshot(join(SHOTS, 'e2e-rematch-waiting.png'));

  const offererName = (await offerer.state()).user.name;
  await eventually(() => shown(other, `${REMATCH}/btnRefuseRematch`), 'the offer on the other panel');
  assert.equal(await statusOf(other), `${offererName} mời tái đấu`);
  assert.ok(await shown(other, `${REMATCH}/btnAcceptRematch`));
  await other.screenshot(join(SHOTS, 'e2e-rematch-offer.png'));

  await press(other, `${REMATCH}/btnRefuseRematch`);
  await eventually(async () => (await statusOf(offerer)) === `${otherState.user.name} từ chối tái đấu`, 'the refusal');
  await eventually(async () => (await statusOf(other)) === 'Bạn đã từ chối tái đấu', 'the refuser\'s own line');
  assert.equal(await shown(offerer, `${REMATCH}/waiting`), undefined);
  await offerer.screenshot(join(SHOTS, 'e2e-rematch-refused.png'));
  // Nothing else changed: no new match, and the way back to the lobby still works.
  assert.equal((await server.control('GET', '/control-match/list')).Games?.length ?? 0, 0);
  await press(offerer, `${PANEL}/btnCancel`);
  await offerer.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
});
