// node png_pixels.js IN.png OUT.rgb: the pixels of an 8-bit RGB or RGBA PNG without interlacing
// (what the replay tool writes, through libpng or by itself, and what a browser's screenshot
// is) as raw RGB bytes, three a pixel from the top left, so that two PNGs of the same picture
// compare byte for byte whatever their compression. As a module: Pixels(buffer) gives
// { width, height, rgb }, or throws.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function Pixels(file) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const data = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]] || 0;
      if (data[8] !== 8 || channels === 0 || data[12] !== 0)
        throw new Error('not an 8-bit RGB or RGBA PNG without interlacing');
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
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
      const a = x >= channels ? pixels[row + x - channels] : 0;
      const b = y > 0 ? pixels[row - stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[row - stride + x - channels] : 0;
      const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      pixels[row + x] = (line[x] + predicted) & 0xFF;
    }
  }
  if (channels === 3) return { width, height, rgb: pixels };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) pixels.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { width, height, rgb };
}

if (require.main === module) {
  const [input, output] = process.argv.slice(2);
  try {
    fs.writeFileSync(output, Pixels(fs.readFileSync(input)).rgb);
  } catch (error) {
    console.error(`${input}: ${error.message}`);
    process.exit(2);
  }
} else {
  module.exports = { Pixels };
}
