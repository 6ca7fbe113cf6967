// node png_pixels.js IN.png OUT.rgb: the pixels of an 8-bit RGB PNG without interlacing (what the
// replay tool writes, through libpng or by itself) as raw bytes, three a pixel from the top
// left, so that two PNGs of the same picture compare byte for byte whatever their compression.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const [input, output] = process.argv.slice(2);
const file = fs.readFileSync(input);
let at = 8;
let width = 0, height = 0;
const idat = [];
while (at < file.length) {
  const length = file.readUInt32BE(at);
  const type = file.toString('latin1', at + 4, at + 8);
  const data = file.subarray(at + 8, at + 8 + length);
  if (type === 'IHDR') {
    width = data.readUInt32BE(0);
    height = data.readUInt32BE(4);
    if (data[8] !== 8 || data[9] !== 2 || data[12] !== 0) {
      console.error(`${input}: not an 8-bit RGB PNG without interlacing`);
      process.exit(2);
    }
  } else if (type === 'IDAT') {
    idat.push(data);
  }
  at += 12 + length;
}
const raw = zlib.inflateSync(Buffer.concat(idat));
const stride = width * 3;
const pixels = Buffer.alloc(stride * height);
const paeth = (a, b, c) => {
  const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
};
for (let y = 0; y < height; ++y) {
  const filter = raw[y * (stride + 1)];
  const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
  const row = y * stride;
  for (let x = 0; x < stride; ++x) {
    const a = x >= 3 ? pixels[row + x - 3] : 0;
    const b = y > 0 ? pixels[row - stride + x] : 0;
    const c = x >= 3 && y > 0 ? pixels[row - stride + x - 3] : 0;
    const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
    pixels[row + x] = (line[x] + predicted) & 0xFF;
  }
}
fs.writeFileSync(output, pixels);
