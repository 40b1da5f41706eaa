// The shop, the dev store and the lucky wheel end to end: the real client against the real server,
// driven through the automation surface as a finger would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer, startClient, loginAsGuest, eventually } from './lib/pavonex.mjs';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function press(client, path) {
  await client.wait({ for: 'element', path });
  const answer = await client.tap(path);
  await pause(300);
  return answer;
}

// Drags the list up until the element at path lies wholly inside the list's shown part.
async function scrollTo(client, list, path) {
  const inside = async () => {
    const [outer, inner] = [await client.element(list), await client.element(path)];
    return inner?.visible && inner.rect.y >= outer.rect.y && inner.rect.y + inner.rect.height <= outer.rect.y + outer.rect.height;
  };
  for (let i = 0; i < 12 && !(await inside()); i++) await client.scroll(list, { dy: -150 });
  assert.ok(await inside(), `${path} in sight`);
}

async function userRecord(server, id) {
  return server.control('GET', `/control/user?id=${Number(id)}`);
}

async function buyPack(client, pack) {
  await press(client, 'HomeScene/userInfo/coinBalance/addCoinButton');
  await press(client, `HomeScene/shopPopup/panelKimNguyenBao/${pack}`);
  // The dev store's purchase dialog.
  await press(client, 'HomeScene/DialogPopup/yesBtn');
}

test('a gem pack bought in the dev store arrives once and the shop says so', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const state = await loginAsGuest(client);
  const before = await userRecord(server, state.user.id);
  await buyPack(client, 'btnPack20');
  await client.wait({ for: 'text', text: 'Mua bán thành công !' });
  await eventually(async () => (await userRecord(server, state.user.id)).Gem === before.Gem + 20, 'the gems');
  const purchases = await server.control('GET', `/control-economy/purchases?id=${Number(state.user.id)}`);
  assert.equal(purchases.Purchases.length, 1);
  assert.equal(purchases.Purchases[0].Gems, 20);
  await eventually(async () => (await client.state()).user.gems === before.Gem + 20, 'the client\'s gems');
});

test('bought gems are exchanged for gold in the shop after the player agrees to the amounts', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const state = await loginAsGuest(client);
  await buyPack(client, 'btnPack20');
  await client.wait({ for: 'text', text: 'Mua bán thành công !' });
  const gems = async () => (await client.element('HomeScene/shopPopup/balanceGem'))?.text;
  await eventually(async () => (await gems()) === '20', 'the shop\'s gems after the purchase');
  const before = await userRecord(server, state.user.id);
  await press(client, 'HomeScene/shopPopup/btnTabFirst');
  const panel = 'HomeScene/shopPopup/panelVang';
  await scrollTo(client, panel, `${panel}/btnGemExchange`);
  const more = await press(client, `${panel}/btnGemMore`);
  await eventually(async () => (await client.element(`${panel}/gemAmountText`))?.text === '2',
    `two gems to exchange (the press: ${JSON.stringify(more)})`, 5000);
  await press(client, `${panel}/btnGemExchange`);
  await client.wait({ for: 'text', text: 'Bạn có muốn đổi 2 KIM NGUYÊN BẢO lấy 2.000 HUY CHƯƠNG ?' });
  assert.equal((await userRecord(server, state.user.id)).Gem, 20, 'nothing spent before the yes');
  await press(client, 'HomeScene/shopPopup/DialogPopup/yesBtn');
  await client.wait({ for: 'text', text: 'Đổi HUY CHƯƠNG thành công.' });
  const after = await userRecord(server, state.user.id);
  assert.equal(after.Gem, 18);
  assert.equal(after.Gold, before.Gold + 2000);
  await eventually(async () => (await gems()) === '18', 'the shop\'s gems after the exchange');
});

test('the server killed between purchase and credit: the gems arrive once after it is back', async (t) => {
  const dataDir = mkdtempSync(join(tmpdir(), 'pavonex-e2e-economy-'));
  const home = mkdtempSync(join(tmpdir(), 'pavonex-e2e-economy-home-'));
  t.after(() => { rmSync(dataDir, { recursive: true, force: true }); rmSync(home, { recursive: true, force: true }); });
  const first = await startServer({ dataDir });
  const firstClient = await startClient(first, { home });
  // Gone by the end whatever happens, so a failure does not leave them running.
  t.after(async () => { firstClient.kill(); await first.kill(); });
  const state = await loginAsGuest(firstClient);
  const before = await userRecord(first, state.user.id);
  await press(firstClient, 'HomeScene/userInfo/coinBalance/addCoinButton');
  await press(firstClient, 'HomeScene/shopPopup/panelKimNguyenBao/btnPack50');
  await firstClient.wait({ for: 'element', path: 'HomeScene/DialogPopup/yesBtn' });
  // Paid in the store, and the server killed at once: the receipt may or may not have been
  // credited before it died; either way the gems must arrive exactly once.
  await firstClient.tap('HomeScene/DialogPopup/yesBtn');
  await first.kill();
  await pause(500);
  await firstClient.kill();

  const server = await startServer({ dataDir });
  t.after(() => server.stop());
  let client = await startClient(server, { home });
  t.after(() => client.kill());
  await client.wait({ for: 'scene', name: 'HomeScene' });
  await eventually(async () => (await userRecord(server, state.user.id)).Gem === before.Gem + 50, 'the gems');
  await client.stop({ keepHome: true });

  // Started again: nothing is left to send, nothing is credited twice.
  client = await startClient(server, { home });
  await client.wait({ for: 'scene', name: 'HomeScene' });
  await pause(1000);
  assert.equal((await userRecord(server, state.user.id)).Gem, before.Gem + 50);
  const purchases = await server.control('GET', `/control-economy/purchases?id=${Number(state.user.id)}`);
  assert.equal(purchases.Purchases.length, 1);
});

test('a rented theme is chosen at once and stays chosen into the next match', async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const state = await loginAsGuest(client);
  // The themes are rented with gold: they sit on the gold tab, below the exchanges.
  await press(client, 'HomeScene/userInfo/goldBalance/addGoldButton');
  const rent = 'HomeScene/shopPopup/panelVang/listTableContentObject/theme 2/btnBuy';
  await scrollTo(client, 'HomeScene/shopPopup/panelVang', rent);
  await press(client, rent);
  await press(client, 'HomeScene/shopPopup/hirePanel/btnHire');
  await client.wait({ for: 'text', text: 'Bạn đã chọn bàn số 3 thành công ! ' });
  const record = await userRecord(server, state.user.id);
  assert.equal(record.BoardThemeId, 3);
  assert.equal(record.Gold, state.user.gold - 1000);
  await press(client, 'HomeScene/shopPopup/btnBack');
  // The rent left too little gold for the first stake: top it up as a prize would.
  await server.control('POST', `/control-lobby/balance/gold?id=${Number(state.user.id)}&delta=5000`);
  await press(client, 'HomeScene/btnCoTuong');
  await press(client, 'HomeScene/cotuongPopup/buttonParent/level 0');
  await press(client, 'HomeScene/cotuongPopup/tutorial/btnDone');
  await client.wait({ for: 'scene', name: 'PlayChessScene' });
  // The match screen draws the chosen theme's board picture.
  const board = await eventually(async () => {
    const node = await client.element('PlayChessScene/boardView/grid/board');
    return node?.visible ? node : (await client.tree()).find((e) => e.path.endsWith('/grid/board') && e.visible);
  }, 'the board picture');
  assert.equal(board.picture, '3', JSON.stringify(board));
  // Once a bot has taken the other seat, the board is in sight.
  await client.wait({ for: 'element', path: 'PlayChessScene/loading', hidden: true, timeout: 60 });
  await pause(500);
  await client.screenshot(join(tmpdir(), 'pavonex-e2e-economy-match.png'));
  assert.equal((await userRecord(server, state.user.id)).BoardThemeId, 3);
});

test('the wheel spins to its prize, names it and the info bar follows', async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const client = await startClient(server);
  t.after(() => client.stop());
  const state = await loginAsGuest(client);
  await press(client, 'HomeScene/bottomBar/btnGift');
  await press(client, 'HomeScene/minigamePopup/btnSpin');
  await client.wait({ for: 'text', text: 'Bạn đã nhận được phần quà', timeout: 30 });
  const record = await userRecord(server, state.user.id);
  await press(client, 'HomeScene/minigamePopup/DialogPopup/okBtn');
  await eventually(async () => (await client.state()).user.gold === record.Gold, 'the gold after the prize');
  await press(client, 'HomeScene/minigamePopup/btnClose');
});
