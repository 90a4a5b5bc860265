// Saving the picture shown, as the window's Print Screen saves it: a PNG of
// 640 x 480 with the show time from which the picture stood as its text
// "Show-Time" (seconds, nine decimals), so that the headless runner's --shot
// at that time gives the same picture; named by the local time of the save.
var VT = VT || {};

VT.save = {
  crcTable: null,

  crc32(bytes) {
    if (!this.crcTable) {
      this.crcTable = new Uint32Array(256);
      for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        this.crcTable[n] = c >>> 0;
      }
    }
    let c = 0xffffffff;
    for (const b of bytes) c = this.crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  },

  // A tEXt chunk: keyword, a zero byte, the text (Latin-1).
  textChunk(keyword, text) {
    const body = new TextEncoder().encode(keyword + '\0' + text);
    const chunk = new Uint8Array(12 + body.length);
    const view = new DataView(chunk.buffer);
    view.setUint32(0, body.length);
    chunk.set([0x74, 0x45, 0x58, 0x74], 4);  // "tEXt"
    chunk.set(body, 8);
    view.setUint32(8 + body.length, this.crc32(chunk.subarray(4, 8 + body.length)));
    return chunk;
  },

  // The PNG with the chunk put right after its header chunk (8 + 25 bytes in).
  withText(png, chunk) {
    const at = 8 + 25;
    const out = new Uint8Array(png.length + chunk.length);
    out.set(png.subarray(0, at));
    out.set(chunk, at);
    out.set(png.subarray(at), at + chunk.length);
    return out;
  },

  showTime(nanos) {
    const seconds = Math.floor(nanos / 1e9);
    return seconds + '.' + String(nanos - seconds * 1e9).padStart(9, '0');
  },

  fileName(date) {
    const two = (n) => String(n).padStart(2, '0');
    return 'vantorelisas-' + date.getFullYear() + two(date.getMonth() + 1) + two(date.getDate()) + '-' +
        two(date.getHours()) + two(date.getMinutes()) + two(date.getSeconds()) + '.png';
  },

  picture() {
    const shot = VT.picture.capture();
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 480;
    canvas.getContext('2d').putImageData(new ImageData(shot.pixels, 640, 480), 0, 0);
    const name = this.fileName(new Date());
    canvas.toBlob(async (blob) => {
      const png = new Uint8Array(await blob.arrayBuffer());
      const saved = new Blob([this.withText(png, this.textChunk('Show-Time', this.showTime(shot.pictureNs)))],
                             {type: 'image/png'});
      const link = document.createElement('a');
      link.href = URL.createObjectURL(saved);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  },
};
