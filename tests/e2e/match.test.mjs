// The match screen end to end: the real client, offscreen, against the real pavonex-server.
// Whole matches against the server's bots played by taps on the board; two clients in one match
// ended by a mate forced through the server's match control; a client killed mid-match and
// started again; a watcher joining a running match.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startServer, startClient, eventually, loginAsGuest } from './lib/pavonex.mjs';

const SHOTS = process.env.PAVONEX_SCREENSHOT_DIR ?? join(tmpdir(), 'pavonex-e2e-shots');
mkdirSync(SHOTS, { recursive: true });

// Plays its own moves with taps on the board, then quits after one match.
const AUTO_MOVES = ['--auto-moves', '--think-ms', '400', '--matches', '1'];

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// A tap, then a pause, as a person taps (quick runs of taps open the debug console).
async function press(client, path) {
  await client.tap(path);
  await pause(350);
}

// From the entry screen to the match screen through the lobby: play-now, the game, the lowest
// stake (past its explanation, the first time).
async function enterMatch(client, game) {
  // The entry screen may still show its waiting overlay for a moment.
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPlaynow' });
  await eventually(async () => {
    if ((await client.state()).scene === 'HomeScene') return true;
    await client.tap('LoginScene/startPanel/btnPlaynow').catch(() => {});
    return false;
  }, 'the lobby', 30000, 500);
  const popup = game === 'coup' ? 'coupPopup' : 'cotuongPopup';
  await press(client, game === 'coup' ? 'HomeScene/btnCoUp' : 'HomeScene/btnCoTuong');
  await client.wait({ for: 'element', path: `HomeScene/${popup}/buttonParent/level 0` });
  await press(client, `HomeScene/${popup}/buttonParent/level 0`);
  await eventually(async () => {
    const state = await client.state();
    if (state.scene === 'PlayChessScene') return true;
    const done = await client.element(`HomeScene/${popup}/tutorial/btnDone`);
    if (done && done.visible) await press(client, `HomeScene/${popup}/tutorial/btnDone`);
    return false;
  }, 'the match screen');
}

async function shown(client, path) {
  const element = await client.element(path);
  return element && element.visible ? element : undefined;
}

// The moves in the move list: one row per full move, "12. P2-5 M8.7" (Red's move, then Black's).
function movesListed(tree) {
  return tree.filter((e) => /^PlayChessScene\/moveList\/move \d+$/.test(e.path))
    .reduce((n, row) => n + (row.text ?? '').split(' ').slice(1).filter((m) => m && m !== '…').length, 0);
}

async function pieceAt(client, cell) {
  const element = await client.element(`PlayChessScene/grid/${cell}/chessItem`);
  return element && element.visible ? (element.picture ?? '') : null;
}

// A move by the player's finger: the piece, its marked destination, then both boards show the
// piece there. Cells are named by board coordinate ("X - Y", rank 0 Black's back rank).
async function playByTaps(mover, other, from, to) {
  const piece = await pieceAt(mover, from);
  assert.ok(piece, `a piece on ${from}`);
  await press(mover, `PlayChessScene/grid/${from}`);
  await eventually(() => shown(mover, `PlayChessScene/grid/${to}/cursor`), `${to} marked`);
  await press(mover, `PlayChessScene/grid/${to}`);
  for (const client of [mover, other])
    await eventually(async () => (await pieceAt(client, to)) === piece && (await pieceAt(client, from)) === null,
      `${piece} on ${to} on both boards`);
}

for (const game of ['cotuong', 'coup']) {
  test(`a whole ${game} match against a server bot, played by taps on the board`, { timeout: 540000 }, async (t) => {
    const server = await startServer({ args: ['--bot-wait', '300'] });
    t.after(() => server.stop());
    const client = await startClient(server, { args: AUTO_MOVES });
    t.after(() => client.stop());

    await enterMatch(client, game);
    await eventually(() => shown(client, 'PlayChessScene/grid/4 - 9'), 'the board', 30000);
    await client.screenshot(join(SHOTS, `e2e-${game}-start.png`));
    // The generals start face up in both games; the rest is face down in CỜ ÚP.
    assert.match(await pieceAt(client, '4 - 0'), /kingBlack/);
    assert.match(await pieceAt(client, '0 - 9'), game === 'coup' ? /do-8/ : /rookRed/);
    const state = await client.state();
    assert.equal(state.match.game, game);

    const { code } = await client.exited;
    assert.equal(code, 0, client.stderr().slice(-2000));
    assert.ok(client.stdout.some((line) => /match 1 ended/.test(line)), client.stdout.join('\n'));
  });
}

// Two guests searching different games (so the server does not pair them) are seated together
// by the match control from the usual start and play a mate in three by taps, Black helping: Red's
// cannon goes to the river, Black's chariot and advisor step aside, and the cannon takes Black's
// elephant on the back rank with mate (the remaining advisor is its screen and cannot leave).
test('two clients in one match: a forced capture with mate shows each side its effect, tray and result', { timeout: 240000 }, async (t) => {
  const { red, black } = await seatedPair(t);
  assert.equal((await red.state()).match.side, 'red');
  assert.equal((await black.state()).match.side, 'black');
  assert.equal((await black.state()).match.game, 'cotuong');

  const line = [['1 - 7', '1 - 5'], ['0 - 0', '0 - 1'], ['1 - 5', '2 - 5'], ['5 - 0', '4 - 1'], ['2 - 5', '2 - 0']];
  for (const [i, [from, to]] of line.entries()) {
    const [mover, other] = i % 2 === 0 ? [red, black] : [black, red];
    await playByTaps(mover, other, from, to);
  }
  // The mover's tray has the elephant; the loser's top tray shows it too.
  await eventually(() => shown(red, 'PlayChessScene/playerBottom/bottomCapturedChesses/bishopBlack'), 'Red\'s tray');
  await eventually(() => shown(black, 'PlayChessScene/playerTop/topCapturedChesses/bishopBlack'), 'Black\'s top tray');
  // The check effect, then the result effect of each side.
  await eventually(() => shown(red, 'PlayChessScene/effects/thang'), 'the win effect');
  await eventually(() => shown(black, 'PlayChessScene/effects/thua'), 'the loss effect');
  await red.screenshot(join(SHOTS, 'e2e-mate-winner.png'));
  await black.screenshot(join(SHOTS, 'e2e-mate-loser.png'));
  // The result panel, 3 s later.
  const winnerPanel = await eventually(() => shown(red, 'PlayChessScene/gameOverPopup'), 'the result panel');
  assert.ok(winnerPanel);
  const texts = (await red.tree('PlayChessScene/gameOverPopup')).map((e) => e.text ?? '').join(' ');
  assert.match(texts, /CHIẾN THẮNG/);
  const loserTexts = async () => (await black.tree('PlayChessScene/gameOverPopup')).map((e) => e.text ?? '').join(' ');
  await eventually(async () => /THUA CUỘC/.test(await loserTexts()), 'the loser\'s result');
  await red.screenshot(join(SHOTS, 'e2e-mate-result.png'));
  // How it ended and what it changed: the stake and the rating move between the two.
  const won = await resultOf(red);
  assert.equal(won.reason, 'Bạn chiếu bí đối phương');
  assert.match(won.goldChange, /^\+1\.000 HUY CHƯƠNG$/);
  assert.match(won.eloChange, /^\+\d+ ELO$/);
  const lost = await resultOf(black);
  assert.equal(lost.reason, 'Bạn bị chiếu bí');
  assert.match(lost.goldChange, /^-1\.000 HUY CHƯƠNG$/);
  assert.match(lost.eloChange, /^-\d+ ELO$/);
});

// The result panel of one player, once shown: its outcome, reason and changes as the model holds
// them, and every text the window draws on it.
async function resultOf(client) {
  await eventually(() => shown(client, 'PlayChessScene/gameOverPopup/btnPlayAgain'), 'the result panel');
  const line = async (name) => (await client.element(`PlayChessScene/gameOverPopup/${name}`))?.text ?? '';
  // The balance notices follow the end notice; the panel takes them as they come.
  await eventually(async () => (await line('eloChange')) !== '', 'the changes on the result panel');
  const result = {};
  for (const name of ['title', 'reason', 'goldChange', 'eloChange']) result[name] = await line(name);
  return result;
}

// No text on screen has a control character (a font draws those as boxes).
async function assertNoControlCharacters(client) {
  const drawn = (await client.tree('PlayChessScene')).flatMap((e) => e.texts ?? []);
  for (const text of drawn) assert.doesNotMatch(text, /[\u0000-\u0008\u000b-\u001f\u007f]/, JSON.stringify(text));
  return drawn;
}

// Two new guests on the match screen, searching different games so the server does not pair
// them, seated together by the match control: Red the first, Black the second.
async function seatedPair(t, serverArgs = []) {
  const server = await startServer({ args: ['--bot-wait', '600000', ...serverArgs] });
  t.after(() => server.stop());
  const red = await startClient(server);
  t.after(() => red.stop());
  const black = await startClient(server);
  t.after(() => black.stop());
  await enterMatch(red, 'cotuong');
  await enterMatch(black, 'coup');
  const redId = (await red.state()).user.id;
  const blackId = (await black.state()).user.id;
  await eventually(async () => {
    const users = await server.control('GET', '/control/users');
    return users.filter((u) => String(u.UserId) === redId || String(u.UserId) === blackId).every((u) => u.Status === 1);
  }, 'both searching');
  const { MatchId } = await server.control('POST', `/control-match/start?player1=${redId}&player2=${blackId}&game=1&red=1`);
  for (const client of [red, black])
    await eventually(async () => (await client.state()).match.status === 2 && (await shown(client, 'PlayChessScene/grid/4 - 9')), 'the match on screen');
  return { server, red, black, matchId: MatchId };
}

test('a loss on time names the clock on both result panels, with the stake and rating moved', { timeout: 240000 }, async (t) => {
  const { server, red, black } = await seatedPair(t, ['--manual-clock']);
  // Red, to move, lets the turn's time run out.
  await server.control('POST', '/control-match/clock?advance=31000');
  const lost = await resultOf(red);
  assert.deepEqual([lost.title, lost.reason, lost.goldChange], ['THUA CUỘC', 'Bạn hết giờ', '-1.000 HUY CHƯƠNG']);
  assert.match(lost.eloChange, /^-\d+ ELO$/);
  const won = await resultOf(black);
  assert.deepEqual([won.title, won.reason, won.goldChange], ['CHIẾN THẮNG', 'Đối phương hết giờ', '+1.000 HUY CHƯƠNG']);
  // The final board stays on screen above the panel.
  assert.ok(await shown(red, 'PlayChessScene/grid/4 - 0/chessItem'));
  await red.screenshot(join(SHOTS, 'e2e-result-loss-on-time.png'));
});

test('a surrender ends on the result panel for both players, not in the lobby', { timeout: 240000 }, async (t) => {
  const { red, black } = await seatedPair(t);
  await press(red, 'PlayChessScene/btnSurrender');
  await eventually(() => shown(red, 'PlayChessScene/popupSurrender/btnSurrenderYes'), 'the surrender question');
  await press(red, 'PlayChessScene/popupSurrender/btnSurrenderYes');
  const lost = await resultOf(red);
  assert.deepEqual([lost.title, lost.reason, lost.goldChange], ['THUA CUỘC', 'Bạn đầu hàng', '-1.000 HUY CHƯƠNG']);
  const won = await resultOf(black);
  assert.deepEqual([won.title, won.reason, won.goldChange], ['CHIẾN THẮNG', 'Đối phương đầu hàng', '+1.000 HUY CHƯƠNG']);
  await pause(2500);
  assert.equal((await red.state()).scene, 'PlayChessScene');
  assert.ok(await shown(red, 'PlayChessScene/gameOverPopup/btnCancel'));
  await red.screenshot(join(SHOTS, 'e2e-result-surrender.png'));
  // Its leave button goes to the lobby.
  await press(red, 'PlayChessScene/gameOverPopup/btnCancel');
  await red.wait({ for: 'scene', name: 'HomeScene' });
});

test('a draw offer waits for its answer, a refusal is told without boxes, an accepted one ends agreed', { timeout: 240000 }, async (t) => {
  const { red, black } = await seatedPair(t);
  await press(red, 'PlayChessScene/btnDraw');
  // The sender sees the offer waiting; a second press is not taken.
  await eventually(async () => {
    const button = await red.element('PlayChessScene/btnDraw');
    return button && (button.texts ?? [button.text]).some((text) => /ĐANG CHỜ/.test(text ?? ''));
  }, 'the waiting draw button');
  const sentToasts = async () => (await assertNoControlCharacters(red)).filter((text) => /^Đã cầu hoà/.test(text)).length;
  assert.equal(await sentToasts(), 1);
  await press(red, 'PlayChessScene/btnDraw');
  assert.equal(await sentToasts(), 1, 'a waiting offer takes no second press');
  await eventually(() => shown(black, 'PlayChessScene/popupAskForDraw/btnRefuseDraw'), 'the draw question');
  await press(black, 'PlayChessScene/popupAskForDraw/btnRefuseDraw');
  const drawn = await eventually(async () => {
    const texts = await assertNoControlCharacters(red);
    return texts.includes('Đối phương từ chối cầu hoà') && texts;
  }, 'the refusal toast');
  assert.ok(drawn);
  await eventually(async () => (await red.element('PlayChessScene/btnDraw'))?.interactable !== false, 'the draw button back');
  // Now Black offers and Red agrees.
  await press(black, 'PlayChessScene/btnDraw');
  await eventually(() => shown(red, 'PlayChessScene/popupAskForDraw/btnAcceptDraw'), 'Red\'s draw question');
  await press(red, 'PlayChessScene/popupAskForDraw/btnAcceptDraw');
  for (const client of [red, black]) {
    const result = await resultOf(client);
    assert.deepEqual([result.title, result.reason, result.goldChange], ['HOÀ', 'Thoả thuận hoà', '0 HUY CHƯƠNG']);
    assert.match(result.eloChange, /^[+-]?\d+ ELO$/);
    await assertNoControlCharacters(client);
  }
  await red.screenshot(join(SHOTS, 'e2e-result-agreed-draw.png'));
});

// Cancelling a search while a bot takes the seat: the question closes, the board is shown, and
// no gold is lost for it.
test('the search\'s leave question closes when a bot takes the seat, and never surrenders', { timeout: 240000 }, async (t) => {
  const server = await startServer({ args: ['--bot-wait', '3000'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  await enterMatch(client, 'cotuong');
  const gold = (await client.state()).user.gold;
  await eventually(() => shown(client, 'PlayChessScene/loading'), 'the waiting panel');
  await press(client, 'PlayChessScene/loading/btnCancel');
  await eventually(() => shown(client, 'PlayChessScene/popupQuitGame/btnLeave'), 'the leave question');
  // The bot comes while the question is open.
  await eventually(() => shown(client, 'PlayChessScene/grid/4 - 9'), 'the board', 30000);
  assert.equal(await shown(client, 'PlayChessScene/popupQuitGame/btnLeave'), undefined);
  const state = await client.state();
  assert.equal(state.match.status, 2);
  assert.equal(state.scene, 'PlayChessScene');
  const running = (await server.control('GET', '/control-match/list')).Games ?? [];
  assert.ok(running.some((g) => String(g.Player1Id) === state.user.id || String(g.Player2Id) === state.user.id), 'the match runs');
  assert.equal((await client.state()).user.gold, gold);
});

// A client killed in the middle of a match and started again on the same installation: the
// login answer carries the running match, and the board comes back with every move.
test('killed mid-match and started again, the board comes back with the moves and the match goes on', { timeout: 300000 }, async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const home = join(tmpdir(), `pavonex-e2e-resume-${process.pid}`);
  rmSync(home, { recursive: true, force: true });
  mkdirSync(home, { recursive: true });
  t.after(() => rmSync(home, { recursive: true, force: true }));

  const first = await startClient(server, { home, args: ['--auto-moves', '--think-ms', '400'] });
  await enterMatch(first, 'cotuong');
  const userId = (await first.state()).user.id;
  // A few moves, then the program dies.
  await eventually(async () => movesListed(await first.tree('PlayChessScene/moveList')) >= 4,
    'four moves', 120000, 250);
  await first.kill();
  const [running] = (await server.control('GET', '/control-match/list')).Games.filter((g) => String(g.Player1Id) === userId || String(g.Player2Id) === userId);
  assert.ok(running, 'the match runs on without the client');

  const second = await startClient(server, { home, args: ['--auto-moves', '--think-ms', '400', '--matches', '1'] });
  t.after(() => second.stop());
  await second.wait({ for: 'scene', name: 'PlayChessScene', timeout: 30 });
  const state = await second.state();
  assert.equal(state.user.id, userId);
  const moves = movesListed(await second.tree('PlayChessScene/moveList'));
  assert.ok(moves >= 4, `replayed moves: ${moves}`);
  // The last move's marks are drawn.
  const marks = (await second.tree('PlayChessScene/grid')).filter((e) => /\/(lastMove|highlight)$/.test(e.path) && e.visible);
  assert.equal(marks.length, 2);
  await second.screenshot(join(SHOTS, 'e2e-resumed.png'));
  // The match goes on to its end.
  const { code } = await second.exited;
  assert.equal(code, 0, second.stderr().slice(-2000));
});

// A watcher opens a running match from the lobby's highlighted row: the board from Black's side
// (Red's back rank at the top), with the moves played so far.
test('a watcher joining a running match sees it from Black\'s side with the moves so far', { timeout: 120000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const players = [];
  for (let i = 0; i < 2; i++) {
    const player = await startClient(server);
    t.after(() => player.stop());
    players.push(await loginAsGuest(player));
  }
  const { MatchId } = await server.control('POST',
    `/control-match/start?player1=${players[0].user.id}&player2=${players[1].user.id}&game=1&red=1`);
  await server.control('POST', `/control-match/move?id=${MatchId}&from=1,7&to=4,7`);
  await server.control('POST', `/control-match/move?id=${MatchId}&from=1,0&to=2,2`);

  const watcher = await startClient(server);
  t.after(() => watcher.stop());
  await loginAsGuest(watcher);
  const row = `HomeScene/importantMatchesContent/match ${MatchId}`;
  await watcher.wait({ for: 'element', path: row });
  await watcher.tap(row);
  await watcher.wait({ for: 'scene', name: 'PlayChessScene' });
  await eventually(async () => (await watcher.state()).match.watcher && (await pieceAt(watcher, '4 - 7')), 'the watched board');
  // Red's back rank is drawn at the top, Black's at the bottom; file 0 on the right.
  const redCorner = await watcher.element('PlayChessScene/grid/0 - 9');
  const blackCorner = await watcher.element('PlayChessScene/grid/0 - 0');
  assert.ok(redCorner.rect.y < blackCorner.rect.y, 'rank 9 above rank 0');
  assert.ok(blackCorner.rect.x > (await watcher.element('PlayChessScene/grid/8 - 0')).rect.x, 'file 0 on the right');
  // The moves so far: the cannon in the middle, the horse out, the last move marked.
  assert.match(await pieceAt(watcher, '4 - 7'), /cannonRed/);
  assert.match(await pieceAt(watcher, '2 - 2'), /knightBlack/);
  assert.equal(await pieceAt(watcher, '1 - 7'), null);
  assert.ok((await watcher.element('PlayChessScene/grid/1 - 0/lastMove')).visible);
  assert.ok((await watcher.element('PlayChessScene/grid/2 - 2/highlight')).visible);
  await watcher.screenshot(join(SHOTS, 'e2e-watcher.png'));
});
