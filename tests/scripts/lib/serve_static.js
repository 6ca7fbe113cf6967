// node serve_static.js DIR PORT: serves the files of DIR on 127.0.0.1:PORT as a plain static
// server does (no cross-origin isolation headers), until killed.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const [dir, port] = process.argv.slice(2);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
http.createServer((request, response) => {
  const file = path.join(dir, path.normalize(decodeURIComponent(request.url.split('?')[0])));
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(data);
  });
}).listen(Number(port), '127.0.0.1');
