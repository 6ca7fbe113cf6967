// node --experimental-websocket web-page.js BROWSER URL SECONDS: opens URL in headless Chromium
// (BROWSER) through its DevTools protocol and prints the page's console lines as they come, for
// SECONDS seconds after the page was asked for or until a line says the program stopped (&frames=);
// then closes the browser. Exit 1 if the browser could not be driven.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [browser, url, seconds] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'helix16-page-'));
const chromium = spawn(browser, ['--headless=new', '--no-sandbox', '--disable-gpu',
                                 '--hide-scrollbars', '--window-size=640,480',
                                 '--remote-debugging-port=0', '--user-data-dir=' + profile,
                                 'about:blank'],
                       { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
chromium.on('error', (error) => {
  console.error('web-page.js: ' + browser + ': ' + error.message);
  fs.rmSync(profile, { recursive: true, force: true });
  process.exit(1);
});
let finished = false;
function finish(status) {
  if (finished) return;
  finished = true;
  chromium.on('exit', () => {
    // The browser's helpers may still be writing into its profile a moment after it has gone.
    try {
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (error) {
      console.error('web-page.js: ' + profile + ' left behind: ' + error.message);
    }
    process.exit(status);
  });
  process.kill(-chromium.pid, 'SIGKILL');  // the browser and the helpers it started
}
let driven = false;
setTimeout(() => finish(driven ? 0 : 1), (Number(seconds) + 10) * 1000);

// Chromium names its DevTools endpoint on its standard error.
let said = '';
chromium.stderr.on('data', (chunk) => {
  if (said === null) return;
  said += chunk;
  const found = /DevTools listening on (ws:\/\/\S+)/.exec(said);
  if (found) {
    said = null;
    drive(found[1]);
  }
});

function drive(endpoint) {
  const socket = new WebSocket(endpoint);
  let next = 1;
  const waiting = new Map();
  function send(method, params = {}, sessionId = undefined) {
    const id = next++;
    socket.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve) => waiting.set(id, resolve));
  }
  let session = null;
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.id && waiting.has(message.id)) {
      waiting.get(message.id)(message.result || {});
      waiting.delete(message.id);
      return;
    }
    if (message.sessionId !== session) return;
    if (message.method === 'Runtime.consoleAPICalled') {
      const text = message.params.args.map((a) => a.value === undefined ? a.description : a.value)
                       .join(' ');
      console.log(text);
      if (/^helix16: stopped after/.test(text)) finish(0);
    }
  };
  socket.onopen = async () => {
    const { targetInfos } = await send('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    ({ sessionId: session } = await send('Target.attachToTarget',
                                         { targetId: page.targetId, flatten: true }));
    await send('Runtime.enable', {}, session);
    await send('Page.enable', {}, session);
    await send('Page.navigate', { url }, session);
    driven = true;
    setTimeout(() => finish(0), Number(seconds) * 1000);
  };
  socket.onerror = () => finish(1);
}
