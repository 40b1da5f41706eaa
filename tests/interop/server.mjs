// Starts the pavonex-server under test on a free port with its test control surface, and talks to
// that control surface. Each test gets its own server and its own data folder.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const LISTENING = /^pavonex-server listening on (http:\/\/[^\s]+)$/;

export async function startServer() {
  const binary = process.env.PAVONEX_SERVER;
  if (!binary) throw new Error('PAVONEX_SERVER must name the pavonex-server binary');
  const dataDir = mkdtempSync(join(tmpdir(), 'pavonex-interop-'));
  const child = spawn(binary, ['--port', '0', '--control', '--data', dataDir], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, QT_LOGGING_RULES: 'pavonex.*.debug=false' },
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const hubUrl = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error(`no listening line; stderr: ${stderr}`)), 10000);
    lines.on('line', (line) => {
      const match = LISTENING.exec(line);
      if (match) { clearTimeout(timer); resolve(match[1]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited (${code}): ${stderr}`)); });
  });
  const origin = new URL(hubUrl).origin;

  async function control(method, path, body) {
    const response = await fetch(origin + path, { method, body });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(json)}`);
    return json;
  }

  return {
    hubUrl,
    connections: () => control('GET', '/control/connections'),
    notify: (id, object, count = 1) =>
      control('POST', `/control/notify?connection=${encodeURIComponent(id)}&count=${count}`, JSON.stringify(object)),
    respond: (id, object) =>
      control('POST', `/control/response?connection=${encodeURIComponent(id)}`, JSON.stringify(object)),
    close: (id, error) =>
      control('POST', `/control/close?connection=${encodeURIComponent(id)}` +
        (error === undefined ? '' : `&error=${encodeURIComponent(error)}`)),
    abort: (id) => control('POST', `/control/abort?connection=${encodeURIComponent(id)}`),
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// Polls until check() returns a truthy value.
export async function eventually(check, what, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
