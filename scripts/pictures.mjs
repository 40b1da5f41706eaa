// The README's pictures, made again from the real programs: starts the local server and the client
// (offscreen, with its automation surface) at each window shape, drives the client to each screen
// as a player would and keeps a PNG of each in docs/pictures/. A screen whose feature the server
// does not offer (its switch is off) or that this build lacks is skipped with a line saying so.
//
//   node scripts/pictures.mjs [build folder, default build]
import { mkdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const build = resolve(process.argv[2] ?? join(root, 'build'));
process.env.PAVONEX_SERVER ??= join(build, 'server', 'pavonex-server');
process.env.PAVONEX_CLIENT ??= join(build, 'src', 'app', 'pavonex');
const { startServer, startClient, eventually, playOpening } = await import(join(root, 'tests', 'e2e', 'lib', 'pavonex.mjs'));

const OUT = join(root, 'docs', 'pictures');
const SHAPES = [{ name: 'phone', size: '405x720' }, { name: 'desktop', size: '1280x800' }];
const NOT_OFFERED = ' Tính năng chưa cập nhật. Vui lòng quay lại sau !';

const pause = (ms) => new Promise((done) => setTimeout(done, ms));
const log = (line) => console.log(`pictures: ${line}`);

async function shown(client, path) {
  const element = await client.element(path);
  return element && element.visible ? element : undefined;
}

// A tap as a person taps: on something shown, then a moment for the screen to answer.
async function press(client, path) {
  await client.wait({ for: 'element', path, timeout: 30 });
  await client.tap(path);
  await pause(400);
}

// The picture, once moving parts (a popup's opening, a piece's slide) have come to rest.
async function picture(client, shape, screen) {
  await pause(900);
  const file = join(OUT, `${screen}-${shape.name}.png`);
  await client.screenshot(file);
  log(`${file} (${Math.round(statSync(file).size / 1024)} KB)`);
}

// Opens a feature's panel with its button; false (after a log line) when the server does not
// offer the feature and the lobby says so instead.
async function openFeature(client, button, panel, what) {
  if (!(await shown(client, button))) {
    log(`skipped ${what}: this build has no ${button}`);
    return false;
  }
  await press(client, button);
  const opened = await eventually(async () => {
    if (await shown(client, panel)) return 'open';
    const texts = (await client.tree('HomeScene')).map((e) => e.text ?? '');
    return texts.includes(NOT_OFFERED) ? 'off' : false;
  }, `${what} or the notice that it is not offered`, 15000, 200);
  if (opened === 'off') {
    log(`skipped ${what}: its switch is off on this server`);
    await eventually(async () => !(await client.tree('HomeScene')).some((e) => e.text === NOT_OFFERED && e.visible),
      'the notice gone', 15000, 300);
    await pause(500);
    return false;
  }
  return true;
}

// Closes what is open over the lobby with its own back button, or the bar's.
async function backToLobby(client) {
  for (let i = 0; i < 4; ++i) {
    const back = (await shown(client, 'HomeScene/shopPopup/btnBack')) ?? (await shown(client, 'HomeScene/bottomBar/btnBack'));
    if (!back) return;
    await press(client, back.path);
  }
}

// The review of a finished match: the replay screen from the result panel's XEM LẠI, once the
// engine has gone through the game (its bar, figure, marks and counts), on a move with a mark
// where there is one. Without the engine the replay is pictured with the line saying why.
async function reviewPicture(client, shape) {
  const button = 'PlayChessScene/gameOverPopup/btnReplay';
  if (!(await shown(client, button))) {
    log('skipped the review: the result panel offers no XEM LẠI');
    return;
  }
  await press(client, button);
  const replay = 'PlayChessScene/ReplayPanel';
  await client.wait({ for: 'element', path: `${replay}/btnLast`, timeout: 30 });
  const reviewed = await eventually(() => shown(client, `${replay}/review/evalBar`), 'the review done', 120000, 500)
    .catch(() => undefined);
  if (!reviewed) log('the review did not finish (no engine?): the replay is pictured without it');
  // The last move with a mark, else the last move.
  const marked = (await client.tree(`${replay}/moves`)).filter((e) => /\/move\d+$/.test(e.path) && /[?!]$/.test(e.text ?? ''));
  if (marked.length > 0) {
    const ply = Number(/move(\d+)$/.exec(marked.at(-1).path)[1]);
    await press(client, `${replay}/btnFirst`);
    for (let i = 0; i < ply; ++i) await press(client, `${replay}/btnForward`);
  }
  await picture(client, shape, 'review');
  await press(client, `${replay}/btnClose`);
}

// The level ladder behind the CỜ TƯỚNG choice's "Vượt ải", and its first level on the board.
async function levelPictures(client, shape) {
  await press(client, 'HomeScene/btnCoTuong');
  if (!(await shown(client, 'HomeScene/cotuongPopup/btnVuotAi'))) {
    log('skipped the levels: the game choice offers no Vượt ải');
    await backToLobby(client);
    return;
  }
  await press(client, 'HomeScene/cotuongPopup/btnVuotAi');
  const scene = await eventually(async () => {
    if ((await client.state()).scene === 'LevelScene') return 'ladder';
    const texts = (await client.tree('HomeScene')).map((e) => e.text ?? '');
    return texts.includes(NOT_OFFERED) ? 'off' : false;
  }, 'the ladder or the notice that it is not offered', 15000, 200);
  if (scene === 'off') {
    log('skipped the levels: their switch is off on this server');
    await backToLobby(client);
    return;
  }
  await client.wait({ for: 'element', path: 'LevelScene/levelList/level 1', timeout: 30 });
  await picture(client, shape, 'levels');

  await press(client, 'LevelScene/levelList/level 1');
  await client.wait({ for: 'scene', name: 'PlayChessScene', timeout: 30 });
  await eventually(async () => /Còn \d+ nước/.test((await client.element('PlayChessScene/movesLeftText'))?.text ?? ''),
    'the level\'s moves left', 30000, 200);
  await client.wait({ for: 'element', path: 'PlayChessScene/grid/4 - 9', timeout: 30 });
  await pause(3000); // the start's banner over the board goes
  await picture(client, shape, 'level');

  // Given up, back to the ladder and from there to the lobby.
  await press(client, 'PlayChessScene/btnSurrender');
  if (await shown(client, 'PlayChessScene/popupSurrender/btnSurrenderYes'))
    await press(client, 'PlayChessScene/popupSurrender/btnSurrenderYes');
  await press(client, 'PlayChessScene/levelResult/btnLadder');
  await client.wait({ for: 'scene', name: 'LevelScene', timeout: 30 });
  await press(client, 'LevelScene/btnBack');
  await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
  await pause(500);
}

async function picturesAt(server, shape) {
  log(`${shape.name} ${shape.size}`);
  const client = await startClient(server, { args: ['--size', shape.size] });
  try {
    await client.wait({ for: 'element', path: 'LoginScene/startPanel/btnPlaynow', timeout: 30 });
    await picture(client, shape, 'entry');

    await eventually(async () => {
      if ((await client.state()).scene === 'HomeScene') return true;
      await client.tap('LoginScene/startPanel/btnPlaynow').catch(() => {});
      return false;
    }, 'the lobby', 30000, 500);
    await pause(1500); // the lobby's banners and balances come in
    await picture(client, shape, 'lobby');

    if (await openFeature(client, 'HomeScene/bottomBar/btnShop', 'HomeScene/shopPopup', 'the shop')) {
      await picture(client, shape, 'shop');
      await backToLobby(client);
    }
    if (await openFeature(client, 'HomeScene/bottomBar/btnGift', 'HomeScene/minigamePopup', 'the wheel')) {
      await picture(client, shape, 'wheel');
      await press(client, 'HomeScene/minigamePopup/btnClose');
    }
    if (await openFeature(client, 'HomeScene/btnQuest', 'HomeScene/missionPopup', 'the missions')) {
      await client.wait({ for: 'element', path: 'HomeScene/missionPopup/mission 0', timeout: 30 }).catch(() => {});
      await picture(client, shape, 'missions');
      await press(client, 'HomeScene/missionPopup/btnClose');
    }

    await levelPictures(client, shape);

    // A match against the bot: a few moves, then the result panel after resigning. Back from the
    // ladder, the game choice is open still.
    if (!(await shown(client, 'HomeScene/cotuongPopup/buttonParent/level 0'))) await press(client, 'HomeScene/btnCoTuong');
    await press(client, 'HomeScene/cotuongPopup/buttonParent/level 0');
    await eventually(async () => {
      if ((await client.state()).scene === 'PlayChessScene') return true;
      if (await shown(client, 'HomeScene/cotuongPopup/tutorial/btnDone'))
        await press(client, 'HomeScene/cotuongPopup/tutorial/btnDone');
      return false;
    }, 'the match screen', 30000, 300);
    await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
    await playOpening(client);
    await picture(client, shape, 'match');

    await press(client, 'PlayChessScene/btnSurrender');
    await press(client, 'PlayChessScene/popupSurrender/btnSurrenderYes');
    await client.wait({ for: 'element', path: 'PlayChessScene/gameOverPopup/btnCancel', timeout: 30 });
    await client.wait({ for: 'element', path: 'PlayChessScene/gameOverPopup/eloChange', timeout: 30 }).catch(() => {});
    await picture(client, shape, 'result');
    await reviewPicture(client, shape);

    // The history of matches, the one just played on top.
    if ((await client.state()).scene !== 'HomeScene') {
      if (await shown(client, 'PlayChessScene/gameOverPopup/btnCancel'))
        await press(client, 'PlayChessScene/gameOverPopup/btnCancel');
      await client.wait({ for: 'scene', name: 'HomeScene', timeout: 30 });
    }
    await backToLobby(client);
    await press(client, 'HomeScene/userInfo/avatarButton');
    await press(client, 'HomeScene/userDetailInfoPanel/historyButton');
    await client.wait({ for: 'text', text: 'LỊCH SỬ', timeout: 30 });
    await pause(1000);
    await picture(client, shape, 'history');
  } finally {
    await client.stop();
  }
}

mkdirSync(OUT, { recursive: true });
const server = await startServer({ args: ['--bot-wait', '300'] });
try {
  for (const shape of SHAPES) await picturesAt(server, shape);
} finally {
  await server.stop();
}
