// The endgame levels end to end: the real client, offscreen, against the real pavonex-server and
// its engine. A new guest opens the ladder from the CỜ TƯỚNG game choice, clears level 1 and then
// level 2 with moves that fairy-stockfish finds from the position the client's board shows (level 2
// by the server's hint), sees the stars and the first clear's gold in the balance, and fails level 3
// by wrong moves and retries it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startServer, startClient, eventually, loginAsGuest } from './lib/pavonex.mjs';

const SHOTS = process.env.PAVONEX_SCREENSHOT_DIR ?? join(tmpdir(), 'pavonex-e2e-shots');
mkdirSync(SHOTS, { recursive: true });
const ENGINE = '/usr/games/fairy-stockfish';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function press(client, path) {
  await client.tap(path);
  await pause(350);
}
async function shown(client, path) {
  const element = await client.element(path);
  return element && element.visible ? element : undefined;
}

// The board as the client shows it, in the engine's notation (rank 0 is Black's back rank, the
// first row of the text), Red to move.
const LETTERS = { king: 'k', guard: 'a', bishop: 'b', knight: 'n', rook: 'r', cannon: 'c', pawn: 'p' };
async function shownPosition(client) {
  const cells = await client.tree('PlayChessScene/grid');
  const board = Array.from({ length: 10 }, () => Array(9).fill(null));
  for (const cell of cells) {
    const where = /^PlayChessScene\/grid\/(\d) - (\d)\/chessItem$/.exec(cell.path);
    if (!where || !cell.visible || !cell.picture) continue;
    const piece = /(king|guard|bishop|knight|rook|cannon|pawn)(Red|Black)/.exec(cell.picture);
    assert.ok(piece, `a piece picture on ${cell.path}: ${cell.picture}`);
    const letter = LETTERS[piece[1]];
    board[Number(where[2])][Number(where[1])] = piece[2] === 'Red' ? letter.toUpperCase() : letter;
  }
  const rows = board.map((row) => {
    let text = '', empty = 0;
    for (const square of row) {
      if (!square) { ++empty; continue; }
      if (empty) text += empty;
      empty = 0;
      text += square;
    }
    return text + (empty ? empty : '');
  });
  return `${rows.join('/')} w - - 0 1`;
}

// Red's best move by the engine, as two cells of the client's board ("X - Y").
function engineMove(fen) {
  return new Promise((resolve, reject) => {
    const engine = spawn(ENGINE, [], { stdio: ['pipe', 'pipe', 'ignore'] });
    let out = '';
    engine.stdout.on('data', (chunk) => {
      out += chunk;
      const best = /bestmove ([a-i])(\d+)([a-i])(\d+)/.exec(out);
      if (!best) return;
      engine.kill();
      const cell = (file, rank) => `${file.charCodeAt(0) - 97} - ${10 - Number(rank)}`;
      resolve([cell(best[1], best[2]), cell(best[3], best[4])]);
    });
    engine.once('error', reject);
    engine.stdin.write(`uci\nsetoption name UCI_Variant value xiangqi\nposition fen ${fen}\ngo depth 12\n`);
  });
}

async function playByTaps(client, from, to) {
  await eventually(() => shown(client, `PlayChessScene/grid/${from}/chessItem`), `a piece on ${from}`);
  await press(client, `PlayChessScene/grid/${from}`);
  await eventually(() => shown(client, `PlayChessScene/grid/${to}/cursor`), `${to} marked`);
  await press(client, `PlayChessScene/grid/${to}`);
}

async function textOf(client, path) {
  const element = await client.element(path);
  return element ? element.text ?? '' : undefined;
}

async function openLadder(client) {
  await press(client, 'HomeScene/btnCoTuong');
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/btnVuotAi' });
  await press(client, 'HomeScene/cotuongPopup/btnVuotAi');
  await client.wait({ for: 'scene', name: 'LevelScene' });
  await eventually(() => shown(client, 'LevelScene/levelList/level 1'), 'the ladder\'s rows');
}

// Taps the level on the ladder and waits for its board.
async function startLevel(client, number) {
  await press(client, `LevelScene/levelList/level ${number}`);
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
  await eventually(async () => /Còn \d+ nước/.test((await textOf(client, 'PlayChessScene/movesLeftText')) ?? ''),
    'the moves left');
  await eventually(() => shown(client, 'PlayChessScene/grid/4 - 9').then(() => shownPosition(client))
    .then((fen) => !fen.startsWith('rnbakabnr')), 'the level\'s own position');
}

test('a new player clears levels 1 and 2, sees stars and gold, and fails and retries level 3', { skip: !existsSync(ENGINE) && 'no engine', timeout: 300000 }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server, { args: ['--size', '405x720'] });
  t.after(() => client.stop());
  await loginAsGuest(client);
  const goldBefore = (await client.state()).user.gold;

  await openLadder(client);
  await client.screenshot(join(SHOTS, 'e2e-levels-ladder.png'));
  assert.ok(await shown(client, 'LevelScene/levelList/level 2/lock'), 'level 2 locked at first');
  assert.ok(!(await shown(client, 'LevelScene/levelList/level 1/lock')), 'level 1 open');
  // A locked level says which to clear first and starts nothing.
  await press(client, 'LevelScene/levelList/level 2');
  assert.equal((await client.state()).scene, 'LevelScene');

  // Level 1 by the engine's moves.
  await startLevel(client, 1);
  assert.match(await textOf(client, 'PlayChessScene/gameTitle'), /^Ải 1: /);
  assert.ok(!(await shown(client, 'PlayChessScene/btnDraw')), 'no draw offer in a level');
  const [from, to] = await engineMove(await shownPosition(client));
  await playByTaps(client, from, to);
  await eventually(() => shown(client, 'PlayChessScene/levelResult'), 'the level\'s result', 30000);
  assert.equal(await textOf(client, 'PlayChessScene/levelResult/title'), 'VƯỢT ẢI!');
  assert.equal(await textOf(client, 'PlayChessScene/levelResult/rewardText'), '+500');
  await eventually(async () => (await client.state()).user.gold === goldBefore + 500, 'the reward in the balance');
  await client.screenshot(join(SHOTS, 'e2e-levels-cleared.png'));

  // The next level from the result, cleared with the server's hint.
  await press(client, 'PlayChessScene/levelResult/btnNextLevel');
  await eventually(async () => /^Ải 2: /.test((await textOf(client, 'PlayChessScene/gameTitle')) ?? ''), 'level 2');
  await eventually(() => shown(client, 'PlayChessScene/btnHint'), 'the hint button');
  await press(client, 'PlayChessScene/btnHint');
  await eventually(() => shown(client, 'PlayChessScene/hintQuestion/btnHintYes'), 'the hint\'s question');
  await press(client, 'PlayChessScene/hintQuestion/btnHintYes');
  await eventually(() => shown(client, 'PlayChessScene/grid/hintToMark'), 'the hint marked', 30000);
  await client.screenshot(join(SHOTS, 'e2e-levels-hint.png'));
  const hinted = [await cellUnder(client, 'PlayChessScene/grid/hintFromMark'),
    await cellUnder(client, 'PlayChessScene/grid/hintToMark')];
  await playByTaps(client, ...hinted);
  await eventually(() => shown(client, 'PlayChessScene/levelResult'), 'level 2\'s result', 30000);
  assert.equal(await textOf(client, 'PlayChessScene/levelResult/title'), 'VƯỢT ẢI!');
  await eventually(async () => (await client.state()).user.gold === goldBefore + 1000, 'both rewards in the balance');

  // Back on the ladder: both cleared with their stars, level 3 open.
  await press(client, 'PlayChessScene/levelResult/btnLadder');
  await client.wait({ for: 'scene', name: 'LevelScene' });
  await eventually(async () => /Đã vượt 2\//.test((await textOf(client, 'LevelScene/progressText')) ?? ''), 'two cleared');
  assert.ok(!(await shown(client, 'LevelScene/levelList/level 3/lock')), 'level 3 open');
  assert.equal(await starsOf(client, 1), 3, 'level 1 cleared within its moves');
  assert.equal(await starsOf(client, 2), 2, 'level 2 cleared with a hint');
  const allowed = /^(\d+) nước$/.exec(await textOf(client, 'LevelScene/levelList/level 3/movesText'))[1];

  // Level 3 lost by a move that does not mate: the defender answers and the moves run out.
  await startLevel(client, 3);
  const fen = await shownPosition(client);
  // Wrong moves until the moves allowed run out.
  await eventually(async () => {
    if (await shown(client, 'PlayChessScene/levelResult')) return true;
    const left = /Còn (\d+) nước/.exec((await textOf(client, 'PlayChessScene/movesLeftText')) ?? '');
    if (!(await client.state()).match.turn || !left || left[1] === '0') return false;
    const [mateFrom, mateTo] = await engineMove(await shownPosition(client));
    await playWrongMove(client, mateFrom, mateTo);
    await eventually(async () => !(await client.state()).match.turn || await shown(client, 'PlayChessScene/levelResult'),
      'the move sent');
    return false;
  }, 'the failed level\'s result', 60000, 500);
  assert.equal(await textOf(client, 'PlayChessScene/levelResult/title'), 'CHƯA QUA ẢI');
  assert.ok(!(await shown(client, 'PlayChessScene/levelResult/btnNextLevel')), 'no next level after a failure');
  await press(client, 'PlayChessScene/levelResult/btnRetry');
  await eventually(async () => (await shownPosition(client)) === fen && !(await shown(client, 'PlayChessScene/levelResult')),
    'the level again from its start');
  assert.equal(await textOf(client, 'PlayChessScene/movesLeftText'), `Còn ${allowed} nước`);
});

// Plays a legal move of the piece the engine would move, other than the engine's (a level's mate
// is unique in its first move): the first other destination the client marks.
async function playWrongMove(client, from, best) {
  await press(client, `PlayChessScene/grid/${from}`);
  const targets = await eventually(async () => {
    const cells = await client.tree('PlayChessScene/grid');
    const found = cells.filter((c) => /\/cursor$/.test(c.path) && c.visible)
      .map((c) => /grid\/(\d - \d)\/cursor$/.exec(c.path)[1]).filter((cell) => cell !== best);
    return found.length ? found : undefined;
  }, 'other destinations');
  await press(client, `PlayChessScene/grid/${targets[0]}`);
}

// The cell under a mark of the board (the hint's rings sit exactly on their cells).
async function cellUnder(client, markPath) {
  const cells = await client.tree('PlayChessScene/grid');
  const mark = cells.find((c) => c.path === markPath);
  assert.ok(mark, markPath);
  const centre = (r) => [r.x + r.width / 2, r.y + r.height / 2];
  const [mx, my] = centre(mark.rect);
  const cell = cells.find((c) => /^PlayChessScene\/grid\/\d - \d$/.test(c.path) &&
    Math.abs(centre(c.rect)[0] - mx) < 1 && Math.abs(centre(c.rect)[1] - my) < 1);
  assert.ok(cell, `a cell under ${markPath}`);
  return cell.path.slice('PlayChessScene/grid/'.length);
}

// The stars a ladder row shows won.
async function starsOf(client, number) {
  const cells = await client.tree(`LevelScene/levelList/level ${number}`);
  return cells.filter((c) => /\/star \d$/.test(c.path) && c.picture === 'star').length;
}
