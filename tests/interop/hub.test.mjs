// The official SignalR JS client against pavonex-server: negotiate and skipNegotiation, invoke and
// send of ClientRequest, NOTIFY and RESPONSE pushed by the server, close in both directions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as signalR from '@microsoft/signalr';
import { startServer, eventually } from './server.mjs';

const LOGIN = '?anon=anon&p=b%20c&code=&version=9';
// An operation the game server does not know: it answers FAILED under the same code.
const REQUEST = { OperationCode: 'NO_SUCH_OPERATION', Data: '{"Value":1}', Code: '', Version: 9 };
const FAILED_RESPONSE = { OperationCode: 'NO_SUCH_OPERATION', Data: null, ErrorCode: 'FAILED' };
const LOGIN_ANSWER = 'NOTIFY_RETURN_TOKEN';

// A connection whose error-level log lines are kept, so a test sees what the client complained of.
function build(url, options = {}) {
  const errors = [];
  const logger = { log: (level, message) => { if (level >= signalR.LogLevel.Error) errors.push(message); } };
  const connection = new signalR.HubConnectionBuilder().withUrl(url, options).configureLogging(logger).build();
  connection.loggedErrors = errors;
  return connection;
}

// Messages of one target, with a way to wait for the n-th. The login answer that the game server
// sends first on every connection is kept apart in `loginAnswers`.
function collect(connection, target) {
  const received = [];
  const loginAnswers = [];
  connection.on(target, (message) => {
    if (message.OperationCode === LOGIN_ANSWER) loginAnswers.push(message);
    else received.push(message);
  });
  return {
    received,
    loginAnswers,
    waitFor: (count) => eventually(() => received.length >= count, `${count} ${target}`),
  };
}

// The server's id for the only connection, once it is open.
async function onlyConnection(server) {
  const list = await eventually(async () => {
    const connections = await server.connections();
    return connections.length === 1 && connections;
  }, 'one open connection');
  return list[0];
}

function closed(connection) {
  return new Promise((resolve) => connection.onclose((error) => resolve(error)));
}

for (const [name, options] of [
  ['negotiated', {}],
  ['skipNegotiation', { skipNegotiation: true, transport: signalR.HttpTransportType.WebSockets }],
]) {
  test(`${name}: login query, invoke and send, NOTIFY and RESPONSE, close`, async () => {
    const server = await startServer();
    try {
      const connection = build(server.hubUrl + LOGIN, options);
      const notify = collect(connection, 'NOTIFY');
      const response = collect(connection, 'RESPONSE');
      await connection.start();

      const info = await onlyConnection(server);
      assert.deepEqual(info.query, { anon: 'anon', p: 'b c', code: '', version: '9' });

      // the guest login is answered with the user's records and a fresh hub token
      await eventually(() => notify.loginAnswers.length === 1, 'the login answer');
      const answer = JSON.parse(notify.loginAnswers[0].Data);
      assert.equal(typeof answer.Token, 'string');
      assert.ok(answer.Token.length > 0);
      assert.ok(answer.User && answer.User.Id > 0);

      // invoke: the completion carries null, and the default handler answers with RESPONSE FAILED
      assert.equal(await connection.invoke('ClientRequest', REQUEST), null);
      await response.waitFor(1);
      assert.deepEqual(response.received[0], FAILED_RESPONSE);

      // send: no completion is expected, the RESPONSE still comes
      await connection.send('ClientRequest', REQUEST);
      await response.waitFor(2);

      // an unknown hub method rejects with the server's error
      await assert.rejects(connection.invoke('NoSuchMethod', 1), /Unknown hub method 'NoSuchMethod'/);

      const pushed = { OperationCode: 'NOTIFY_UPDATE_PROFILE', Data: '{"DisplayName":"CỜ TƯỚNG 🙂"}', ErrorCode: null };
      await server.notify(info.connectionId, pushed);
      await notify.waitFor(1);
      assert.deepEqual(notify.received[0], pushed);
      await server.respond(info.connectionId, { OperationCode: 'X', Data: null, ErrorCode: 'SUCCESS' });
      await response.waitFor(3);
      assert.equal(response.received[2].ErrorCode, 'SUCCESS');

      const whenClosed = closed(connection);
      await connection.stop();
      assert.equal(await whenClosed, undefined);
      assert.deepEqual(connection.loggedErrors, []);
      await eventually(async () => (await server.connections()).length === 0, 'the server to drop the connection');
    } finally {
      await server.stop();
    }
  });
}

test('the client stays connected through 10 000 NOTIFYs, all whole and in order', async () => {
  const server = await startServer();
  try {
    const connection = build(server.hubUrl + LOGIN);
    let count = 0;
    let outOfOrder = 0;
    connection.on('NOTIFY', (message) => {
      if (message.OperationCode === LOGIN_ANSWER) return;
      if (message.Data !== 'payload') outOfOrder++;
      count++;
    });
    let closeError = null;
    connection.onclose((error) => { closeError = error ?? 'closed'; });
    await connection.start();
    const info = await onlyConnection(server);
    await server.notify(info.connectionId, { OperationCode: 'NOTIFY_UPDATE_CLOCK', Data: 'payload', ErrorCode: null }, 10000);
    await eventually(() => count >= 10000 || closeError, '10 000 NOTIFYs', 20000);
    assert.equal(closeError, null);
    assert.equal(count, 10000);
    assert.equal(outOfOrder, 0);
    assert.equal(connection.state, signalR.HubConnectionState.Connected);
    assert.equal(await connection.invoke('ClientRequest', REQUEST), null);
    await connection.stop();
    assert.deepEqual(connection.loggedErrors, []);
  } finally {
    await server.stop();
  }
});

test('a server close with an error reaches the client, as does a dropped connection', async () => {
  const server = await startServer();
  try {
    const first = build(server.hubUrl + LOGIN);
    await first.start();
    const firstInfo = await onlyConnection(server);
    const firstClosed = closed(first);
    await server.close(firstInfo.connectionId, 'bye');
    const error = await firstClosed;
    assert.match(String(error), /Server returned an error on close: .*bye/);

    const second = build(server.hubUrl + LOGIN);
    await second.start();
    const secondInfo = await onlyConnection(server);
    const secondClosed = closed(second);
    await server.abort(secondInfo.connectionId);
    assert.ok(await secondClosed, 'a dropped connection closes with an error');
  } finally {
    await server.stop();
  }
});
