// The pages' server: files of a few folders on 127.0.0.1, on a port the system picks (the
// engines' loaders fetch their files, which they refuse to do from file:// pages).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.json': 'application/json',
  '.png': 'image/png',
};

/// Serves `routes` (URL prefix "/name/" -> folder) and `pages` (URL -> HTML text). Resolves
/// to {url, close()} once listening; a file outside its folder or missing is a 404.
export function serve(routes, pages) {
  const server = http.createServer((request, response) => {
    const send = (status, type, body) => {
      response.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-store' });
      response.end(body);
    };
    let url;
    try {
      url = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      return send(400, 'text/plain', 'bad address');
    }
    if (url in pages) return send(200, types['.html'], pages[url]);
    const prefix = Object.keys(routes).find((p) => url.startsWith(p));
    if (!prefix) return send(404, 'text/plain', 'not found');
    const root = path.resolve(routes[prefix]);
    const file = path.resolve(root, url.slice(prefix.length));
    if (!file.startsWith(root + path.sep)) return send(404, 'text/plain', 'not found');
    fs.readFile(file, (error, body) => {
      if (error) return send(404, 'text/plain', 'not found');
      send(200, types[path.extname(file)] ?? 'application/octet-stream', body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const close = () => new Promise((done) => server.close(done));
      resolve({ url: `http://127.0.0.1:${server.address().port}`, close });
    });
  });
}
