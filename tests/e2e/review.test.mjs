// After the game, end to end: the real client, offscreen, against the real pavonex-server and the
// real engine program. A guest plays a few moves of a CỜ TƯỚNG match against a server bot and
// resigns; the result panel's XEM LẠI opens the replay, which is stepped through with its four
// buttons while the engine reviews the game to its end; back on the lobby, the history's row of
// the match opens the replay again with its review already there, and its game text is saved.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startServer, startClient, eventually, loginAsGuest, playOpening } from './lib/pavonex.mjs';

const SHOTS = process.env.PAVONEX_SCREENSHOT_DIR ?? join(tmpdir(), 'pavonex-e2e-shots');
mkdirSync(SHOTS, { recursive: true });

// The program the client's review looks for; without it the engine parts are skipped.
const ENGINE = '/usr/games/fairy-stockfish';
const RESULT = 'PlayChessScene/gameOverPopup';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// A tap, then a pause, as a person taps (quick runs of taps open the debug console).
async function press(client, path) {
  await client.wait({ for: 'element', path, timeout: 30 });
  await client.tap(path);
  await pause(350);
}

async function shown(client, path) {
  const element = await client.element(path);
  return element && element.visible ? element : undefined;
}

const textOf = async (client, path) => (await client.element(path))?.text ?? '';

// The replay's view of the match: what its header says, the moves of its strip (text, and whether
// it is the one marked), a cell's piece.
function replayOf(client, scene) {
  const root = `${scene}/ReplayPanel`;
  return {
    root,
    ply: () => textOf(client, `${root}/txtPly`),
    async strip() {
      return (await client.tree(`${root}/moves`))
        .filter((e) => /\/moves\/move\d+$/.test(e.path))
        .map((e) => ({ n: Number(/move(\d+)$/.exec(e.path)[1]), text: e.text ?? '', marked: e.checked === true, visible: e.visible }))
        .sort((a, b) => a.n - b.n);
    },
    // The marked moves; one the strip does not show says so.
    async marked() {
      return (await this.strip()).filter((m) => m.marked).map((m) => (m.visible ? m.n : `${m.n} (out of view)`));
    },
    async pieceAt(cell) {
      const element = await client.element(`${root}/grid/${cell}/chessItem`);
      return element && element.visible ? (element.picture ?? '') : null;
    },
    step: (button) => press(client, `${root}/${button}`),
    shown: (part) => shown(client, `${root}/review/${part}`),
    text: (part) => textOf(client, `${root}/review/${part}`),
  };
}

test('a match against the bot replayed, reviewed by the engine, found in the history and saved as a game text', { timeout: 420000 }, async (t) => {
  const engine = existsSync(ENGINE);
  if (!engine) console.log(`review e2e: ${ENGINE} is missing, the engine's parts are skipped`);
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server, { args: ['--size', '405x720'] });
  t.after(() => client.stop());
  const me = (await loginAsGuest(client)).user;

  await press(client, 'HomeScene/btnCoTuong');
  await press(client, 'HomeScene/cotuongPopup/buttonParent/level 0');
  if (await shown(client, 'HomeScene/cotuongPopup/tutorial/btnDone'))
    await press(client, 'HomeScene/cotuongPopup/tutorial/btnDone');
  await client.wait({ for: 'scene', name: 'PlayChessScene', timeout: 30 });
  await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
  const { played, moves } = await playOpening(client);
  const side = (await client.state()).match.side;

  await press(client, 'PlayChessScene/btnSurrender');
  await press(client, 'PlayChessScene/popupSurrender/btnSurrenderYes');
  await eventually(() => shown(client, `${RESULT}/btnReplay`), 'XEM LẠI on the result panel', 30000);

  // The replay opens on the final position, the last move marked.
  await press(client, `${RESULT}/btnReplay`);
  const replay = replayOf(client, 'PlayChessScene');
  await eventually(() => shown(client, `${replay.root}/btnLast`), 'the replay panel');
  assert.equal(await replay.ply(), `Nước ${played}/${played}`);
  const strip = await replay.strip();
  assert.deepEqual(strip.map((m) => m.n), Array.from({ length: played }, (_, i) => i + 1));
  assert.deepEqual(await replay.marked(), [played]);
  const title = await textOf(client, `${replay.root}/txtTitle`);
  const names = title.split('  –  ');
  assert.equal(names.length, 2, title);
  assert.equal(names[side === 'red' ? 0 : 1], me.name);
  const opponent = names[side === 'red' ? 1 : 0];
  const cannon = moves[0];
  assert.equal(await replay.pieceAt(cannon.to), cannon.piece);
  assert.equal(await replay.pieceAt(cannon.from), null);

  // First: the start position, nothing marked, the cannon home again.
  await replay.step('btnFirst');
  await eventually(async () => (await replay.ply()) === 'Thế cờ ban đầu', 'the start position');
  assert.deepEqual(await replay.marked(), []);
  assert.equal(await replay.pieceAt(cannon.from), cannon.piece);
  assert.equal(await replay.pieceAt(cannon.to), null);
  // Forward to the player's own cannon move (Black's comes after the bot's first move).
  const cannonPly = side === 'red' ? 1 : 2;
  for (let i = 0; i < cannonPly; ++i) await replay.step('btnForward');
  await eventually(async () => (await replay.ply()) === `Nước ${cannonPly}/${played}`, 'the cannon move');
  assert.deepEqual(await replay.marked(), [cannonPly]);
  assert.equal(await replay.pieceAt(cannon.to), cannon.piece);
  // Back: the move before it, the cannon home.
  await replay.step('btnBack');
  await eventually(async () => (await replay.ply()) === (cannonPly === 1 ? 'Thế cờ ban đầu' : `Nước 1/${played}`), 'one move back');
  assert.deepEqual(await replay.marked(), cannonPly === 1 ? [] : [1]);
  assert.equal(await replay.pieceAt(cannon.from), cannon.piece);
  await replay.step('btnLast');
  await eventually(async () => (await replay.ply()) === `Nước ${played}/${played}`, 'the last move');
  assert.deepEqual(await replay.marked(), [played]);

  const counts = /^\?! \d+ {3}\? \d+ {3}\?\? \d+$/;
  if (engine) {
    // The review runs with its progress to its end: the bar, the figure and the counts per side.
    await eventually(async () => (await replay.shown('progress')) || (await replay.shown('evalBar')), 'the review under way');
    await client.screenshot(join(SHOTS, 'e2e-review-running.png'));
    await eventually(() => replay.shown('evalBar'), 'the review done', 120000, 300);
    assert.equal(await replay.shown('progress'), undefined);
    assert.match(await replay.text('txtEval'), /^([+-]?\d+\.\d|[+-]?M\d+|0\.0)/);
    assert.match(await replay.text('txtRedCounts'), counts);
    assert.match(await replay.text('txtBlackCounts'), counts);
    await client.screenshot(join(SHOTS, 'e2e-review-done.png'));
  } else {
    await eventually(async () => /./.test(await replay.text('txtReviewStatus')), 'the reason the review is off');
  }

  // Back to the result panel, then the lobby.
  await press(client, `${replay.root}/btnClose`);
  await eventually(async () => !(await shown(client, `${replay.root}/btnLast`)) && (await shown(client, `${RESULT}/btnCancel`)),
    'the result panel again');
  await press(client, `${RESULT}/btnCancel`);
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });

  // The history's newest row is this match, lost to the bot.
  await press(client, 'HomeScene/userInfo/avatarButton');
  await press(client, 'HomeScene/userDetailInfoPanel/historyButton');
  const row = await eventually(async () => (await client.tree('HomeScene'))
    .find((e) => /\/historyRow\d+$/.test(e.path) && e.visible), 'the history row');
  assert.equal(await textOf(client, `${row.path}/opponentText`), opponent);
  assert.equal(await textOf(client, `${row.path}/resultText`), 'THUA');
  assert.equal(await textOf(client, `${row.path}/gameText`), 'CỜ TƯỚNG');
  await client.screenshot(join(SHOTS, 'e2e-review-history.png'));

  // Its game text saved: a PGN of the xiangqi variant under the client's own home.
  await press(client, `${row.path}/btnSave`);
  const folder = join(client.home, 'Documents', 'Pavonex');
  const file = await eventually(() => existsSync(folder) && readdirSync(folder).find((f) => f.endsWith('.pgn')),
    `a .pgn file in ${folder}`);
  const pgn = readFileSync(join(folder, file), 'utf8');
  assert.match(pgn, /^\[Variant "xiangqi"\]$/m);
  assert.match(pgn, /^\[FEN "[^"]+"\]$/m);
  // Red is PGN's first player.
  assert.match(pgn, new RegExp(`^\\[${side === 'red' ? 'White' : 'Black'} "${me.name}"\\]$`, 'm'));
  assert.match(pgn, new RegExp(`^\\[PlyCount "${played}"\\]$`, 'm'));
  assert.match(pgn, new RegExp(`^\\[Result "${side === 'red' ? '0-1' : '1-0'}"\\]$`, 'm'));

  // The row opens the replay with its stored review: no engine run, the counts there at once.
  await press(client, row.path);
  const again = replayOf(client, 'HomeScene');
  await eventually(() => shown(client, `${again.root}/btnLast`), 'the replay from the history');
  assert.equal(await again.ply(), `Nước ${played}/${played}`);
  assert.deepEqual(await again.marked(), [played]);
  assert.equal(await again.shown('progress'), undefined);
  if (engine) {
    assert.ok(await again.shown('evalBar'), 'the stored evaluation bar');
    assert.match(await again.text('txtRedCounts'), counts);
    assert.match(await again.text('txtBlackCounts'), counts);
    assert.doesNotMatch(await again.text('txtReviewStatus'), /phân tích/);
  }
  await client.screenshot(join(SHOTS, 'e2e-review-from-history.png'));
  await press(client, `${again.root}/btnClose`);
  await eventually(async () => !(await shown(client, `${again.root}/btnLast`)), 'the replay closed');

  // Copied, the text reaches the clipboard: pasted back, it is a game of the same players and moves.
  await press(client, `${row.path}/btnCopy`);
  await eventually(async () => (await client.tree('HomeScene')).some((e) => e.visible && e.text === 'Đã chép ván cờ.'),
    'the copy\'s line');
  const paste = (await client.tree('HomeScene')).find((e) => e.visible && e.path.endsWith('/btnPasteGame'));
  assert.ok(paste, 'DÁN VÁN CỜ on the history');
  await press(client, paste.path);
  await eventually(async () => (await shown(client, `${again.root}/btnLast`)) && (await again.ply()) === `Nước ${played}/${played}`,
    'the pasted game replayed');
  assert.equal(await textOf(client, `${again.root}/txtTitle`), title);
  const unmarked = (moves) => moves.map((m) => m.text.replace(/ [?!]+$/, ''));
  assert.deepEqual(unmarked(await again.strip()), unmarked(strip));
  await press(client, `${again.root}/btnClose`);
});
