// node --experimental-websocket page_person.js CHROMIUM URL WORK: the page in headless Chromium
// used as a person would, through the DevTools protocol: the keys pressed go through the
// browser's own input, the window is resized, and the screenshots are the browser's. WORK holds
// the replay tool's views, 640 x 480 RGB: prompt.rgb (the prompt) and glyphs.rgb (the prompt with
// kGlyphText typed after it, which gives the glyphs to read the screen's text with). Prints a
// line for each check that fails and exits 1 if any did; prints the page's first-picture time.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Pixels } = require('./png_pixels.js');

const [chromium, url, work] = process.argv.slice(2);
const kWidth = 640, kHeight = 480, kCellWidth = 8, kCellHeight = 16;
// What the prompt row of glyphs.rgb reads, from column 1.
const kGlyphText = 'Points of each color(max 100)? FPS:0123456789.% Press<>tohidestaic';

let failures = 0;
function fail(text) {
  console.log('FAIL: ' + text);
  ++failures;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- The browser, and one page's session of the protocol. ---
class Browser {
  static async Start() {
    const profile = fs.mkdtempSync(path.join(work, 'profile-'));
    const child = spawn(chromium, ['--headless=new', '--no-sandbox', '--disable-gpu',
                                   '--hide-scrollbars', '--remote-debugging-port=0',
                                   '--user-data-dir=' + profile, '--window-size=640,480',
                                   'about:blank'],
                        { stdio: ['ignore', 'ignore', 'pipe'] });
    const address = await new Promise((resolve, reject) => {
      let text = '';
      child.stderr.on('data', (data) => {
        text += data;
        const found = /DevTools listening on (ws:\S+)/.exec(text);
        if (found) resolve(found[1]);
      });
      child.on('exit', () => reject(new Error('Chromium ended before it listened')));
    });
    const socket = new WebSocket(address);
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = () => reject(new Error('no connection to Chromium'));
    });
    return new Browser(child, socket);
  }
  constructor(child, socket) {
    this.child = child;
    this.socket = socket;
    this.next = 1;
    this.waiting = new Map();
    socket.onmessage = (message) => {
      const reply = JSON.parse(message.data);
      const waiter = this.waiting.get(reply.id);
      if (!waiter) return;
      this.waiting.delete(reply.id);
      if (reply.error) waiter.reject(new Error(reply.error.message));
      else waiter.resolve(reply.result);
    };
  }
  Send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  // Closed, and gone with its helper processes, so that its profile is no longer written to; a
  // browser that does not close within a few seconds is killed.
  async Stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const gone = new Promise((resolve) => this.child.on('exit', resolve));
    this.Send('Browser.close').catch(() => {});
    const killer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await gone;
    clearTimeout(killer);
    this.socket.close();
  }
}

class Page {
  static async Open(browser, address) {
    const { targetId } = await browser.Send('Target.createTarget', { url: address });
    const { sessionId } = await browser.Send('Target.attachToTarget', { targetId, flatten: true });
    return new Page(browser, targetId, sessionId);
  }
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
  }
  Send(method, params = {}) {
    return this.browser.Send(method, params, this.sessionId);
  }
  async Evaluate(expression) {
    const { result } = await this.Send('Runtime.evaluate', { expression, returnByValue: true });
    return result.value;
  }
  async Shot() {
    const { data } = await this.Send('Page.captureScreenshot', { format: 'png' });
    return Pixels(Buffer.from(data, 'base64'));
  }
  // The window resized so that the page has width x height of it (the window's own bounds
  // take in what the browser keeps around the page).
  async Resize(width, height) {
    const { windowId } = await this.browser.Send('Browser.getWindowForTarget',
                                                 { targetId: this.targetId });
    let bounds = { width, height };
    for (let k = 0; k < 3; ++k) {
      await this.browser.Send('Browser.setWindowBounds',
                              { windowId, bounds: { ...bounds, windowState: 'normal' } });
      await sleep(100);
      const [w, h] = await this.Evaluate('[window.innerWidth, window.innerHeight]');
      if (w === width && h === height) return;
      bounds = { width: bounds.width + width - w, height: bounds.height + height - h };
    }
    throw new Error(`the page cannot be given ${width} x ${height} of the window`);
  }
  // A key pressed and let go, as the keyboard sends it.
  async Press(key) {
    const named = {
      Enter: { code: 'Enter', text: '\r', keyCode: 13 },
      F9: { code: 'F9', keyCode: 120 },
      F10: { code: 'F10', keyCode: 121 },
      '-': { code: 'Minus', text: '-', keyCode: 189 },
    };
    const digit = /^[0-9]$/.test(key) ? { code: 'Digit' + key, text: key, keyCode: 48 + +key } : null;
    const k = named[key] || digit;
    const common = { key, code: k.code, windowsVirtualKeyCode: k.keyCode,
                     nativeVirtualKeyCode: k.keyCode };
    await this.Send('Input.dispatchKeyEvent',
                    { type: k.text ? 'keyDown' : 'rawKeyDown', text: k.text, ...common });
    await this.Send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }
}

// --- What a screenshot shows. ---
// The picture at the whole-number scale that fits the shot, centred: as 640 x 480 RGB, or null if
// a scaled pixel's block is not of one colour or anything outside the picture is not black.
function PictureIn(shot) {
  const { width, height, rgb } = shot;
  const scale = Math.max(1, Math.floor(Math.min(width / kWidth, height / kHeight)));
  const ox = (width - kWidth * scale) >> 1, oy = (height - kHeight * scale) >> 1;
  const picture = Buffer.alloc(kWidth * kHeight * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 3;
      const px = Math.floor((x - ox) / scale), py = Math.floor((y - oy) / scale);
      if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) {
        if (rgb[at] | rgb[at + 1] | rgb[at + 2]) return null;
        continue;
      }
      const to = (py * kWidth + px) * 3;
      const first = (x - ox) % scale === 0 && (y - oy) % scale === 0;
      for (let c = 0; c < 3; ++c) {
        if (first) picture[to + c] = rgb[at + c];
        else if (picture[to + c] !== rgb[at + c]) return null;
      }
    }
  return { scale, picture };
}

// A cell's pixels as a string of '#' (the glyph's colour) and '.' (the background's), or null if
// it has more than two colours. A text cell is the glyph in the colour of its attribute, the
// rest in that of attribute 0, whatever the palette makes them; the glyphs leave a cell's top
// left pixel to the background.
function CellBits(picture, row, column) {
  let bits = '';
  const colourAt = (x, y) =>
    picture.readUIntBE((((row - 1) * kCellHeight + y) * kWidth + (column - 1) * kCellWidth + x) * 3, 3);
  const paper = colourAt(0, 0);
  let ink = -1;
  for (let y = 0; y < kCellHeight; ++y)
    for (let x = 0; x < kCellWidth; ++x) {
      const colour = colourAt(x, y);
      if (colour === paper) {
        bits += '.';
        continue;
      }
      if (ink >= 0 && colour !== ink) return null;
      ink = colour;
      bits += '#';
    }
  return bits;
}
const glyphs = new Map();
{
  const picture = fs.readFileSync(path.join(work, 'glyphs.rgb'));
  [...kGlyphText].forEach((c, k) => glyphs.set(CellBits(picture, 1, k + 1), c));
}
// A row of the text as it reads off the picture: '?' for a cell that shows no glyph whole.
function TextRow(picture, row) {
  let text = '';
  for (let column = 1; column <= 80; ++column) {
    const bits = CellBits(picture, row, column);
    text += (bits !== null && glyphs.get(bits)) || '?';
  }
  return text;
}

// Screenshots until one satisfies test(picture, scale), for up to `ms`; the last result.
async function Until(page, ms, test) {
  const end = Date.now() + ms;
  let result = false;
  do {
    const fitted = PictureIn(await page.Shot());
    result = fitted !== null && test(fitted.picture, fitted.scale);
    if (result) break;
    await sleep(100);
  } while (Date.now() < end);
  return result;
}

async function Person() {
  const prompt = fs.readFileSync(path.join(work, 'prompt.rgb'));
  const browser = await Browser.Start();
  try {
    const loaded = Date.now();
    const page = await Page.Open(browser, url);
    await page.Resize(kWidth, kHeight);

    // The prompt, exactly, at scale 1 in a 640 x 480 window.
    if (!(await Until(page, 10000, (p, s) => s === 1 && p.equals(prompt))))
      fail('640 x 480: the page does not show the prompt exactly at scale 1');
    else
      console.log(`first picture of the prompt in a screenshot after ${Date.now() - loaded} ms`);

    // Resized, it fits the picture again: scale 2 centred, then 1 centred with a border.
    for (const [w, h, scale] of [[1400, 1000, 2], [2000, 1500, 3], [700, 500, 1]]) {
      await page.Resize(w, h);
      if (!(await Until(page, 5000, (p, s) => s === scale && p.equals(prompt))))
        fail(`resized to ${w} x ${h}: the prompt is not shown exactly at scale ${scale}`);
    }

    // The keys the page uses are kept from the browser.
    await page.Evaluate(`window.addEventListener('keydown', (e) => {
      (window.keptKeys = window.keptKeys || []).push(e.key + ':' + e.defaultPrevented);
    })`);
    // 40, Enter, F9: the statistics' three lines within a few seconds, whole in a screenshot.
    for (const key of ['4', '0', 'Enter', 'F9']) await page.Press(key);
    let rows = [];
    const read = await Until(page, 8000, (p) => {
      rows = [1, 2, 3].map((r) => TextRow(p, r));
      return /^FPS:[ %]*\d+\.\d\d/.test(rows[0]) && /^PPS:[ %]*\d+\.\d\d/.test(rows[1]) &&
             rows[2].startsWith('Press <F9> to hide statistics.');
    });
    if (!read) fail('40, Enter, F9: the statistics do not read whole:\n  ' + rows.join('\n  '));

    // - six times: the pace of 60 frames a second in the title.
    for (let k = 0; k < 6; ++k) await page.Press('-');
    let title = '';
    for (let k = 0; k < 50 && title !== 'helix16 - 60 frames/s'; ++k) {
      await sleep(100);
      title = await page.Evaluate('document.title');
    }
    if (title !== 'helix16 - 60 frames/s') fail(`- six times: the title is "${title}"`);

    // F10 ends the program, and the page says so.
    await page.Press('F10');
    let note = '';
    for (let k = 0; k < 50 && !note; ++k) {
      await sleep(100);
      note = await page.Evaluate(
          "getComputedStyle(document.getElementById('ended')).display === 'none' ? '' : " +
          "document.getElementById('ended').textContent");
    }
    if (note !== 'The program has ended. Reload the page to start it again.')
      fail(`F10: the page says "${note}"`);
    const kept = (await page.Evaluate('window.keptKeys')) || [];
    for (const key of ['4', '0', 'Enter', 'F9', '-', 'F10'])
      if (!kept.includes(key + ':true')) fail(`${key}: the browser was left to act on the key too`);
  } finally {
    await browser.Stop();
  }
}

Person().then(() => process.exit(failures ? 1 : 0), (error) => {
  console.log('FAIL: ' + error.message);
  process.exit(1);
});
