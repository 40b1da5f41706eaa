// Friends, friendly challenges and the leaderboards end to end: two real clients against the real
// server, driven through their windows like players would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { startServer, startClient, loginAsGuest, eventually } from './lib/pavonex.mjs';

// The friends and leaderboard screens open from the lobby's bottom bar, and a leaderboard row opens
// the match screen's profile popup: where a checkout does not have those parts yet, the tests that
// need them say so and are skipped.
const has = (path) => existsSync(new URL(`../../${path}`, import.meta.url));
const noLobby = has('src/lobby/BottomBar.h') ? false : 'the lobby with its bottom bar is not in this checkout';
const noProfile = has('src/social/profile/ProfilePopup.h') ? false : 'the profile popup is not in this checkout';

const POPUP = 'HomeScene/FriendPopup';
const BOARD = 'HomeScene/TopPlayerPopup';

// Guests in their lobbies, each with the name the server gave it.
async function players(t, server, count) {
  const list = [];
  for (let i = 0; i < count; ++i) {
    const client = await startClient(server);
    t.after(() => client.stop());
    const state = await loginAsGuest(client);
    list.push({ client, id: state.user.id, name: state.user.name });
  }
  return list;
}

async function openFriends(client) {
  await client.tap('HomeScene/bottomBar/btnFriend');
  await client.wait({ for: 'element', path: `${POPUP}/searchTabBtn` });
}

async function friendsTab(client) {
  await client.tap(`${POPUP}/friendTabBtn`);
}

test('two players befriend through search and request, then play a friendly match to a settled result', { skip: noLobby }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const [hung, mai] = await players(t, server, 2);

  // Hùng finds Mai by her name in other letter case and asks her.
  await openFriends(hung.client);
  await hung.client.type(`${POPUP}/searchPanel/searchInput`, mai.name.toUpperCase());
  await hung.client.tap(`${POPUP}/searchPanel/btnSearch`);
  const row = `${POPUP}/searchContent/friend ${mai.id}`;
  await hung.client.wait({ for: 'element', path: `${row}/btnAddFriend` });
  await hung.client.tap(`${row}/btnAddFriend`);
  await hung.client.wait({ for: 'text', text: 'Gửi kết bạn thành công !' });

  // Mai accepts on her own client; both lists then hold the other.
  await openFriends(mai.client);
  await mai.client.tap(`${POPUP}/pendingTabBtn`);
  const request = `${POPUP}/pendingContent/friend ${hung.id}`;
  await mai.client.wait({ for: 'element', path: `${request}/btnAccept` });
  await mai.client.tap(`${request}/btnAccept`);
  await friendsTab(mai.client);
  await mai.client.wait({ for: 'element', path: `${POPUP}/friendContent/friend ${hung.id}` });
  await friendsTab(hung.client);
  const maiRow = `${POPUP}/friendContent/friend ${mai.id}`;
  await hung.client.wait({ for: 'element', path: `${maiRow}/btnChallenger` });

  // A challenge at CỜ TƯỚNG; Mai says yes to the lobby's question; both reach the match screen.
  await mai.client.tap(`${POPUP}/btnClose`);
  await hung.client.tap(`${maiRow}/btnChallenger`);
  await hung.client.wait({ for: 'text', text: `Bạn đang mời người chơi ${mai.name} một trận đấu giao hữu.\n Hãy chọn loại cờ bạn muốn chơi !` });
  await hung.client.tap(`${POPUP}/challengePopup/btnCoTuong`);
  await hung.client.wait({ for: 'text', text: 'Đã gửi yêu cầu thách đấu !' });
  await mai.client.wait({ for: 'text', text: `${hung.name} đang mời bạn tham gia một trận giao hữu.\n Loại cờ : CỜ TƯỚNG - Cấp độ : TÂN BINH\n Bạn đồng ý chứ? ` });
  await mai.client.tap('HomeScene/DialogPopup/yesBtn');
  await hung.client.wait({ for: 'scene', name: 'PlayChessScene' });
  await mai.client.wait({ for: 'scene', name: 'PlayChessScene' });

  // The match ends with Hùng the winner; ratings and results are settled as for any match.
  const before = await server.control('GET', `/control/user?id=${hung.id}`);
  const { Games } = await server.control('GET', '/control-match/list');
  assert.equal(Games.length, 1);
  assert.deepEqual([Games[0].Player1Id, Games[0].Player2Id].map(String).sort(), [hung.id, mai.id].map(String).sort());
  await server.control('POST', `/control-match/finish?id=${Games[0].Id}&type=0&winner=${hung.id}`);
  const after = await eventually(async () => {
    const record = await server.control('GET', `/control/user?id=${hung.id}`);
    return record.Elo > before.Elo ? record : null;
  }, 'the winner\'s rating');
  assert.ok(after.Gold > before.Gold);
  const loser = await server.control('GET', `/control/user?id=${mai.id}`);
  assert.ok(loser.Elo < 1000);
});

test('a refusal reaches the challenger, and a challenge to a friend who plays meanwhile is busy', { skip: noLobby }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const [hung, mai, tu] = await players(t, server, 3);
  await server.control('POST', `/control-social/befriend?user1=${hung.id}&user2=${mai.id}`);
  await server.control('POST', `/control-social/befriend?user1=${hung.id}&user2=${tu.id}`);

  await openFriends(hung.client);
  await friendsTab(hung.client);
  const maiRow = `${POPUP}/friendContent/friend ${mai.id}`;
  await hung.client.wait({ for: 'element', path: `${maiRow}/btnChallenger` });
  await hung.client.tap(`${maiRow}/btnChallenger`);
  await hung.client.tap(`${POPUP}/challengePopup/btnCoUp`);
  await mai.client.wait({ for: 'element', path: 'HomeScene/DialogPopup/cancelBtn' });
  await mai.client.tap('HomeScene/DialogPopup/cancelBtn');
  await mai.client.wait({ for: 'text', text: 'Bạn đã từ chối lời thách đấu !' });
  await hung.client.wait({ for: 'text', text: `Người chơi ${mai.name} không đồng ý tham gia trận đấu giao hữu ` });

  // Tú is idle when the list comes, then starts playing; the stale row's challenge is answered busy.
  await friendsTab(hung.client);
  const tuRow = `${POPUP}/friendContent/friend ${tu.id}`;
  await hung.client.wait({ for: 'element', path: `${tuRow}/btnChallenger` });
  await server.control('POST', `/control-match/start?player1=${tu.id}&player2=${mai.id}`);
  await tu.client.wait({ for: 'scene', name: 'PlayChessScene' });
  await hung.client.tap(`${tuRow}/btnChallenger`);
  await hung.client.tap(`${POPUP}/challengePopup/btnCoTuong`);
  await hung.client.wait({ for: 'text', text: 'Bạn của bạn đang bận rồi. Hẹn khi khác nhé !' });

  // A fresh list shows Tú playing, without the challenge button.
  await friendsTab(hung.client);
  await hung.client.wait({ for: 'text', text: 'Đang chơi' });
  assert.equal(await hung.client.element(`${tuRow}/btnChallenger`).then((e) => e?.visible ?? false), false);
});

test('leaderboards are ordered as the database says, and a row opens the player\'s profile', { skip: noLobby || noProfile }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const [a, b, c] = await players(t, server, 3);
  // A few matches: b beats a twice, c beats b once.
  for (const [winner, loser] of [[b, a], [b, a], [c, b]]) {
    const { MatchId } = await server.control('POST', `/control-match/start?player1=${winner.id}&player2=${loser.id}`);
    await server.control('POST', `/control-match/finish?id=${MatchId}&type=0&winner=${winner.id}`);
  }
  // A fourth player opens the leaderboard from his lobby.
  const [viewer] = await players(t, server, 1);
  const records = [];
  for (const p of [a, b, c, viewer]) records.push({ ...p, ...(await server.control('GET', `/control/user?id=${p.id}`)) });
  const ranked = (key) => [...records].sort((x, y) => y[key] - x[key] || Number(x.id) - Number(y.id)).map((r) => r.DisplayName);

  await viewer.client.tap('HomeScene/bottomBar/btnTopPlayer');
  await viewer.client.wait({ for: 'element', path: `${BOARD}/content/row 4` });
  const shown = async () => {
    const names = [];
    for (let i = 1; i <= 4; ++i) names.push((await viewer.client.element(`${BOARD}/content/row ${i}/nameText`))?.text);
    return names;
  };
  assert.deepEqual(await shown(), ranked('Elo'));
  assert.equal((await viewer.client.element(`${BOARD}/content/row 1/valueText`)).text, String(Math.max(...records.map((r) => r.Elo))));

  await viewer.client.tap(`${BOARD}/coUpBtn`);
  const byGold = ranked('Gold');
  await eventually(async () => JSON.stringify(await shown()) === JSON.stringify(byGold), 'the gold ranking');

  // The first place's profile, from the server's record of that player.
  await viewer.client.tap(`${BOARD}/content/row 1`);
  await viewer.client.wait({ for: 'element', path: `${BOARD}/ProfilePopup/nameText` });
  assert.equal((await viewer.client.element(`${BOARD}/ProfilePopup/nameText`)).text, byGold[0]);
  const first = records.find((r) => r.DisplayName === byGold[0]);
  assert.equal((await viewer.client.element(`${BOARD}/ProfilePopup/idText`)).text, `Id: ${first.Id}`);
});

test('a challenge refused for the stake\'s gold tells the challenger who lacks it', { skip: noLobby }, async (t) => {
  const server = await startServer();
  t.after(() => server.stop());
  const [hung, mai] = await players(t, server, 2);
  await server.control('POST', `/control-social/befriend?user1=${hung.id}&user2=${mai.id}`);
  // Mai spends all but 1 HC of her gold: too little for the first level.
  const record = await server.control('GET', `/control/user?id=${Number(mai.id)}`);
  await server.control('POST', `/control-lobby/balance/gold?id=${Number(mai.id)}&delta=${1 - record.Gold}`);

  await openFriends(hung.client);
  await friendsTab(hung.client);
  const maiRow = `${POPUP}/friendContent/friend ${mai.id}`;
  await hung.client.wait({ for: 'element', path: `${maiRow}/btnChallenger` });
  await hung.client.tap(`${maiRow}/btnChallenger`);
  await hung.client.tap(`${POPUP}/challengePopup/btnCoTuong`);
  await hung.client.wait({ for: 'text', text: `${mai.name} không đủ HUY CHƯƠNG cho mức cược của trận giao hữu này !` });
});
