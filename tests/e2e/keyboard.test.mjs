// A whole match with the keyboard alone: the real client, offscreen, against the real
// pavonex-server, driven only by key presses (no taps). A new player comes in as a guest, finds a
// CỜ TƯỚNG match against a server bot, moves with the board's cursor and with typed moves in both
// notations, resigns, and leaves the result panel. What a screen reader is given for the control
// with the keyboard is read back after every key and checked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, startClient, eventually, pieceAt, turnAfter } from './lib/pavonex.mjs';

// Presses `key` until the control named `name` has the keyboard; answers every focus passed on
// the way, that one last.
async function keyTo(client, key, name, most = 40) {
  const passed = [];
  for (let i = 0; i < most; ++i) {
    const focus = await client.key(key);
    passed.push(focus);
    if (focus.name === name) return passed;
  }
  assert.fail(`${key} never reached "${name}"; passed: ${passed.map((f) => f.name).join(' | ')}`);
}

// Until the control with the keyboard is read as `name`: Home changes nothing on the board or
// in a field's empty text, and its answer names the focus again.
async function reads(client, name) {
  await eventually(async () => (await client.key('Home')).name === name, `the focus read as "${name}"`);
}

// The piece that stood on `from` stands on `to` and `from` is empty.
async function moved(client, from, to, piece) {
  await eventually(async () => (await pieceAt(client, to)) === piece && (await pieceAt(client, from)) === null,
    `${piece} from ${from} to ${to}`);
}

// The player's own moves, for either side: the viewer's notation is the same for both (files
// from the viewer's right), the board's cells and the coordinate form are not.
const LINES = {
  red: {
    cannon: { from: '7 - 7', to: '4 - 7', picture: /cannonRed/ },
    soldier: { typed: 'B7.1', from: '2 - 6', to: '2 - 5' },
    coordinates: { typed: 'g6g5', from: '6 - 6', to: '6 - 5' },
  },
  black: {
    cannon: { from: '1 - 2', to: '4 - 2', picture: /cannonBlack/ },
    soldier: { typed: 'B7.1', from: '6 - 3', to: '6 - 4' },
    coordinates: { typed: 'c3c4', from: '2 - 3', to: '2 - 4' },
  },
};

test('a CỜ TƯỚNG match against a bot played and left with the keyboard alone', { timeout: 300000 }, async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());

  // The entry screen: Tab reaches the play-now button, Enter presses it.
  await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPlaynow' });
  await keyTo(client, 'Tab', 'nút Chơi ngay');
  await client.key('Enter');
  await client.wait({ for: 'scene', name: 'HomeScene' });

  // The lobby: the game's tile, then its stakes, which take the keyboard as they open.
  const tile = (await keyTo(client, 'Tab', 'nút Cờ tướng')).at(-1);
  assert.equal(tile.role, 'Button');
  assert.equal(tile.path, 'HomeScene/btnCoTuong');
  await client.key('Enter');
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/buttonParent/level 0' });
  assert.equal((await client.key('Tab')).name, 'nút Phổ thông, cược 3.000');
  assert.equal((await client.key('Tab', { modifiers: ['Shift'] })).name, 'nút Tân binh, cược 1.000');
  await client.key('Enter');
  // The first time, the stake's explanation: its play button has the keyboard, and Tab goes
  // round the explanation's own buttons only.
  await client.wait({ for: 'element', path: 'HomeScene/cotuongPopup/tutorial/btnDone' });
  const round = [];
  for (let i = 0; i < 4; ++i) round.push((await client.key('Tab')).name);
  assert.deepEqual(round, ['nút Đóng', 'nút Chơi', 'nút Đóng', 'nút Chơi']);
  await client.key('Enter');

  await client.wait({ for: 'scene', name: 'PlayChessScene', timeout: 30 });
  // Seated against the bot: the search's overlay goes and the board shows.
  await eventually(async () => !(await client.element('PlayChessScene/loading'))?.visible
    && (await pieceAt(client, '4 - 0')) !== null, 'the match against the bot', 60000, 200);
  const side = (await client.state()).match.side;
  const colour = side === 'red' ? 'đỏ' : 'đen';
  const line = LINES[side];
  // The half-moves before each of the player's own: Black answers Red's first.
  let played = side === 'red' ? 0 : 1;
  const next = () => { const before = played; played += 2; return before; };

  // The board's cursor: it starts on the player's own general and is read as it moves.
  await turnAfter(client, next());
  const board = (await keyTo(client, 'Tab', `Bàn cờ, Tướng ${colour} ở cột 5 hàng 1`)).at(-1);
  assert.equal(board.role, 'Table');
  const walk = [];
  for (const key of ['Right', 'Right', 'Right', 'Up', 'Up']) walk.push((await client.key(key)).name);
  assert.deepEqual(walk, [
    `Bàn cờ, Sĩ ${colour} ở cột 4 hàng 1`,
    `Bàn cờ, Tượng ${colour} ở cột 3 hàng 1`,
    `Bàn cờ, Mã ${colour} ở cột 2 hàng 1`,
    'Bàn cờ, trống, cột 2 hàng 2',
    `Bàn cờ, Pháo ${colour} ở cột 2 hàng 3`,
  ]);
  await client.key('Enter');
  // The choice shows on the next frame; a key the board lets pass reads the point again.
  await reads(client, `Bàn cờ, Pháo ${colour} ở cột 2 hàng 3, đang chọn`);
  for (const key of ['Left', 'Left']) await client.key(key);
  assert.equal((await client.key('Left')).name, 'Bàn cờ, trống, cột 5 hàng 3, đi được');
  const cannon = await pieceAt(client, line.cannon.from);
  assert.match(cannon, line.cannon.picture);
  await client.key('Enter');
  await moved(client, line.cannon.from, line.cannon.to, cannon);
  // Escape lets go of a chosen piece.
  await turnAfter(client, played);
  await client.key('Enter');
  await reads(client, `Bàn cờ, Pháo ${colour} ở cột 5 hàng 3, đang chọn`);
  await client.key('Escape');
  await reads(client, `Bàn cờ, Pháo ${colour} ở cột 5 hàng 3`);

  // Typed moves: Tab from the board comes to the move field after the controls.
  const field = (await keyTo(client, 'Tab', 'ô nhập nước đi')).at(-1);
  assert.equal(field.role, 'EditableText');
  for (const { typed, from, to } of [line.soldier, line.coordinates]) {
    await turnAfter(client, next());
    const soldier = await pieceAt(client, from);
    assert.ok(soldier, `a soldier on ${from}`);
    // On a loaded machine the turn can show before the client holds that turn's legal moves, and
    // a move typed then is refused as a player would see it; the player types it again.
    for (let attempt = 1; ; ++attempt) {
      assert.equal((await client.key('Enter', { text: typed })).name, 'ô nhập nước đi');
      try {
        await eventually(async () => (await pieceAt(client, to)) === soldier && (await pieceAt(client, from)) === null,
          `${soldier} from ${from} to ${to}`, 8000);
        break;
      } catch (error) {
        if (attempt === 3) throw error;
      }
    }
  }

  // Back from the field to the controls, past the draw offer, to resigning.
  const passed = await keyTo(client, 'Backtab', 'nút Đầu hàng');
  assert.ok(passed.some((f) => f.name === 'nút Cầu hoà'), passed.map((f) => f.name).join(' | '));
  await client.key('Enter');
  // The question takes the keyboard and keeps it: Tab goes between its two answers.
  await client.wait({ for: 'element', path: 'PlayChessScene/popupSurrender/btnSurrenderYes' });
  const answers = [];
  for (let i = 0; i < 3; ++i) answers.push(await client.key('Tab'));
  assert.deepEqual(answers.map((f) => f.name), ['nút Đầu hàng', 'nút Không', 'nút Đầu hàng']);
  assert.ok(answers.every((f) => f.path.startsWith('PlayChessScene/popupSurrender/')), JSON.stringify(answers));
  await client.key('Enter');

  // The result panel takes the keyboard when it opens, and Tab stays on its buttons.
  await client.wait({ for: 'element', path: 'PlayChessScene/gameOverPopup/btnCancel', timeout: 30 });
  const onPanel = await keyTo(client, 'Tab', 'nút Về sảnh', 8);
  assert.ok(onPanel.every((f) => f.path.startsWith('PlayChessScene/gameOverPopup/')), JSON.stringify(onPanel));
  assert.ok(onPanel.some((f) => f.name === 'nút Chơi tiếp'), JSON.stringify(onPanel));
  await client.key('Enter');
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
});
