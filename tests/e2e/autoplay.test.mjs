// The autoplay modes against the real server and its bot: a whole match played by tapping the
// board, ended with its line and status 0.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, startClient } from './lib/pavonex.mjs';

const MATCH_LINE = /^pavonex: match (\d+) ended (\w+) \((won|lost|drawn)\) after (\d+) moves$/;

// Both games side by side: each match takes a minute or two against the bot.
test('autoplay of both games', { concurrency: 2 }, async (outer) => {
  await Promise.all(['cotuong', 'coup'].map((game) =>
  outer.test(`--auto-moves --matches 1 plays a whole ${game} match against a server bot and quits with 0`, async (t) => {
    const server = await startServer({ args: ['--bot-wait', '300'] });
    t.after(() => server.stop());
    const client = await startClient(server, {
      args: ['--play', game, '--stake', '0', '--auto-moves', '--think-ms', '100', '--matches', '1'],
    });
    t.after(() => client.stop());
    const { code } = await client.exited;
    assert.equal(code, 0, `stdout: ${client.stdout.join('\n')}\nstderr tail: ${client.stderr().slice(-2000)}`);
    const lines = client.stdout.filter((line) => MATCH_LINE.test(line));
    assert.equal(lines.length, 1, client.stdout.join('\n'));
    const [, matchId, , , moves] = MATCH_LINE.exec(lines[0]);
    assert.ok(Number(moves) > 0, 'moves were played');
    // The server agrees the match is over: it is no longer among the running ones.
    const running = await server.control('GET', '/control-match/list');
    assert.ok(!JSON.stringify(running).includes(`"Id":${matchId},`), JSON.stringify(running));
  })));
});

// A stake the player cannot pay is refused by the server at every try: autoplay says so once
// and quits with 1 instead of going from the lobby to the match screen and back for ever.
test('--play at a stake the player cannot pay quits with 1 and one line saying why', { timeout: 60000 }, async (t) => {
  const server = await startServer({ args: ['--bot-wait', '300'] });
  t.after(() => server.stop());
  const client = await startClient(server, { args: ['--play', 'cotuong', '--stake', '2'] });
  t.after(() => client.stop());
  const { code } = await client.exited;
  assert.equal(code, 1, `stdout: ${client.stdout.join('\n')}\nstderr tail: ${client.stderr().slice(-2000)}`);
  const stopped = client.stdout.filter((line) => line.startsWith('pavonex: autoplay stopped:'));
  assert.equal(stopped.length, 1, client.stdout.join('\n'));
  assert.match(stopped[0], /cotuong at stake 2 \(NOT_ENOUGH_MONEY\): 2000 gold is not enough/);
  // One search only, not a round of them.
  const searches = client.stderr().split('\n').filter((line) => /IsFindGame/.test(line));
  assert.equal(searches.length, 1, client.stderr().slice(-2000));
});
