// Renders the labels of ZPL print files to PNG with an independent renderer, so that what the
// driver sent can be compared with the page it was given.
//
//   node render_zpl.mjs DPMM PRN OUT_PREFIX [PRN OUT_PREFIX ...]
//
// Writes OUT_PREFIX-N.png for the N-th label (from 1) of each file and prints one JSON line per
// file: {"prn", "labels": [{"png", "width", "height", "recalls"}], "error"}; width and height are
// the label's ^PW and ^LL in dots. Several files in one run pay for loading the renderer once.
// Graphic fields sent in place (^GF, hex or Z64) the renderer draws as they come; stored graphics
// (~DG, recalled with ^XG) go through the harness's own memory, below.
//
// The renderer is used one label at a time, and the harness keeps the printer's graphic memory
// itself, because of what the renderer does differently from a printer (seen on hand-written
// streams):
// - It ignores ^ID, so a graphic deleted from memory would still print when recalled. The harness
//   applies the deletions (with the * and ? wildcards) and fails a recall of a graphic that is no
//   longer stored, instead of letting the renderer print it.
// - A format with no fields (a deletion, a format that only sets things) yields no image at all in
//   its multi-label mode, which would shift the numbering of the labels, and an error ("No labels
//   parsed") alone. Each label is therefore rendered alone, preceded by the downloads it recalls,
//   and a label without fields is reported blank ("png": null) rather than drawn.
// - In compressed graphic rows it fills the rest of a row after '!' with 1-nibbles (0001 0001 ...)
//   instead of set bits. The harness spells such a fill out as F-nibbles with repeat letters before
//   the renderer sees it; ',' (rest zero), ':' (row repeated) and the G-Y/g-z counts it decodes
//   correctly.
// - It does not check the CRC after Z64 (and B64) graphic data, which a printer refuses a graphic
//   for: the harness checks it (CRC-16 with the polynomial 0x1021 and start 0, over the encoded
//   text) and fails a label whose graphic a printer would not take.
// - Rows longer than their graphic's width run on into the next row rather than being cut, and
//   data of an odd number of nibbles is refused: a malformed download shows up as a misplaced
//   image or an error, which the comparison reports.
// - It does not keep stored formats: a ^DF format is drawn as a label of its own, ^XF recalls
//   nothing, and a text field with a field number (^FN) is not drawn at all. The harness keeps
//   the stored formats (from a format that begins with ^DF, up to its ^XZ; such a format prints
//   nothing), puts a recalled format's commands in place of the ^XF, and merges the numbered
//   fields as a printer does: the data of a field that has ^FN and ^FD (^FH with it) goes to
//   every field with the same number, a field without a place (^FO or ^FT) only carries data and
//   is not drawn, and the ^FN commands are taken out before the renderer sees the label. A
//   recall of a format that is not stored fails the label.
import fs from "node:fs";

// The renderer's refusal of a format that has no fields: such a label prints blank.
const kNoFields = "No labels parsed";

// A stored graphic: ~DGd:name.ext,total,row_bytes, then the data up to the next command.
const kDownload = /^~DG([^,]*),(\d+),(\d+),([\s\S]*)$/;

// The stream cut into its commands' texts, each beginning with ^ or ~ (the two prefixes the
// driver's formats use; a stream that changes them is not one of ours). Text before the first
// command is kept as a command of its own so that it is reported rather than lost.
function splitCommands(stream) {
  const commands = [];
  let start = 0;
  for (let i = 1; i <= stream.length; ++i) {
    if (i === stream.length || stream[i] === "^" || stream[i] === "~") {
      const text = stream.slice(start, i);
      if (text.trim() !== "") commands.push(text.trim());
      start = i;
    }
  }
  return commands;
}

// CRC-16 with the polynomial 0x1021, start 0, no reflection, over the characters of a text.
function crc16(text) {
  let crc = 0;
  for (let i = 0; i < text.length; ++i) {
    crc ^= (text.charCodeAt(i) & 0xff) << 8;
    for (let bit = 0; bit < 8; ++bit)
      crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
  }
  return crc;
}

// Fails a command whose :Z64: or :B64: data does not end with its own CRC.
function checkEncodedData(command) {
  for (const m of command.matchAll(/:(Z64|B64):([A-Za-z0-9+/=\s]*)(?::([0-9A-Fa-f]{4}))?/g)) {
    const data = m[2].replace(/\s/g, "");
    const crc = crc16(data).toString(16).toUpperCase().padStart(4, "0");
    if (m[3] === undefined || m[3].toUpperCase() !== crc)
      throw new Error(`${m[1]} data with CRC ${m[3] ?? "(none)"} where its data's is ${crc}: ` +
                      command.slice(0, 40));
  }
}

// Letters of a repeat count: g-z add 20-400 in steps of 20, G-Y 1-19.
function repeatLetters(count) {
  let letters = "";
  while (count >= 400) {
    letters += "z";
    count -= 400;
  }
  if (count >= 20) {
    letters += String.fromCharCode(102 + Math.floor(count / 20));
    count %= 20;
  }
  if (count > 0) letters += String.fromCharCode(70 + count);
  return letters;
}

// The data of a download with every '!' written out as a run of F nibbles up to the row's end.
function spellOutOneFills(data, rowBytes) {
  const rowNibbles = rowBytes * 2;
  let out = "";
  let column = 0;  // nibbles of the current row
  let count = 0;   // pending repeat count
  for (const c of data) {
    if (/\s/.test(c)) continue;
    if (c >= "G" && c <= "Y") {
      count += c.charCodeAt(0) - 70;
      out += c;
    } else if (c >= "g" && c <= "z") {
      count += (c.charCodeAt(0) - 102) * 20;
      out += c;
    } else if (c === "!") {
      const rest = rowNibbles - column;
      out += rest > 0 ? repeatLetters(rest) + "F" : "";
      column = 0;
    } else if (c === "," || c === ":") {
      out += c;
      column = 0;
    } else {
      out += c;
      column = (column + Math.max(count, 1)) % rowNibbles;
      count = 0;
    }
  }
  return out;
}

// A ^ID pattern matched against a stored name: '*' any run, '?' one character, no case.
function patternMatches(pattern, name) {
  const escaped = pattern.replace(/[.+^${}()|[\]\\]/g, "\\$&");
  const regex = new RegExp("^" + escaped.replace(/\*/g, ".*").replace(/\?/g, ".") + "$", "i");
  return regex.test(name);
}

// A graphic name with its device: "R:PLZ001.GRF"; a missing device is R:.
function storedName(text) {
  const name = text.trim().toUpperCase();
  return name.includes(":") ? name : "R:" + name;
}

// The commands of a format with its recalls (^XF) replaced by the stored formats' commands and
// its numbered fields merged (see the top of this file).
function expandStoredFormats(commands, formats) {
  const expanded = [];
  for (const c of commands) {
    if (c.slice(0, 3).toUpperCase() !== "^XF") {
      expanded.push(c);
      continue;
    }
    const name = storedName(c.slice(3));
    if (!formats.has(name)) throw new Error(`a label recalls the format ${name}, which is not stored`);
    expanded.push(...formats.get(name));
  }
  // Fields: the commands up to and including each ^FS.
  const fields = [];
  let field = [];
  for (const c of expanded) {
    field.push(c);
    if (c.toUpperCase() === "^FS") {
      fields.push(field);
      field = [];
    }
  }
  if (field.length > 0) fields.push(field);
  const numberOf = (f) => {
    const c = f.find((x) => x.slice(0, 3).toUpperCase() === "^FN");
    return c === undefined ? undefined : Number(c.slice(3)) || 0;
  };
  const dataOf = (f) => f.filter((x) => /^\^F[DH]/i.test(x));
  const placed = (f) => f.some((x) => /^\^F[OT]/i.test(x));
  const data = new Map();
  for (const f of fields) {
    const n = numberOf(f);
    if (n !== undefined && f.some((x) => /^\^FD/i.test(x))) data.set(n, dataOf(f));
  }
  const out = [];
  for (const f of fields) {
    const n = numberOf(f);
    if (n === undefined) {
      out.push(...f);
      continue;
    }
    if (!placed(f)) {
      // It only carries data: its field commands go, whatever came before them in the group
      // (the format's settings) stays.
      out.push(...f.filter((x) => !/^\^F[NHDS]/i.test(x)));
      continue;
    }
    for (const c of f) {
      if (c.slice(0, 3).toUpperCase() !== "^FN") out.push(c);
      else if (!f.some((x) => /^\^FD/i.test(x))) out.push(...(data.get(n) ?? []));
    }
  }
  return out;
}

function fieldOf(format, command) {
  const m = format.match(new RegExp("\\^" + command + "(-?\\d+)"));
  return m ? Number(m[1]) : undefined;
}

// The labels of one stream: each printing format with the downloads it recalls.
function labelsOf(stream) {
  const memory = new Map();  // stored name -> download command text
  const formats = new Map();  // stored format name -> its commands
  const labels = [];
  let format = null;
  for (const command of splitCommands(stream)) {
    checkEncodedData(command);
    const head = command.slice(0, 3).toUpperCase();
    if (format !== null) {
      format.push(command);
      if (head !== "^XZ") continue;
      const commands = format;
      format = null;
      const deletions = commands.filter((c) => c.slice(0, 3).toUpperCase() === "^ID");
      for (const deletion of deletions) {
        const pattern = storedName(deletion.slice(3).replace(/\^FS$/i, ""));
        for (const name of [...memory.keys()])
          if (patternMatches(pattern, name)) memory.delete(name);
      }
      if (deletions.length > 0) continue;
      if (commands.length > 1 && commands[1].slice(0, 3).toUpperCase() === "^DF") {
        const name = storedName(commands[1].slice(3));
        const first = commands[2] && commands[2].toUpperCase() === "^FS" ? 3 : 2;
        formats.set(name, commands.slice(first, -1));
        continue;
      }
      const text = expandStoredFormats(commands, formats).join("");
      const recalls = [];
      for (const c of commands) {
        if (c.slice(0, 3).toUpperCase() !== "^XG") continue;
        const name = storedName(c.slice(3).split(",")[0]);
        if (!memory.has(name)) throw new Error(`a label recalls ${name}, which is not stored`);
        recalls.push(name);
      }
      const downloads = [...new Set(recalls)].map((name) => memory.get(name)).join("\n");
      labels.push({
        zpl: downloads + "\n" + text,
        width: fieldOf(text, "PW"),
        height: fieldOf(text, "LL"),
        recalls,
      });
    } else if (head === "^XA") {
      format = [command];
    } else if (head === "~DG") {
      const m = command.match(kDownload);
      if (!m) throw new Error(`malformed download: ${command.slice(0, 60)}`);
      const name = storedName(m[1]);
      const rowBytes = Number(m[3]);
      if (rowBytes <= 0) throw new Error(`download ${name} has no row width`);
      // Base64 forms (:Z64:, :B64:) have no row codes to spell out.
      const data = /^\s*:[ZB]64:/.test(m[4]) ? m[4] : spellOutOneFills(m[4], rowBytes);
      memory.set(name, `~DG${m[1]},${m[2]},${m[3]},` + data);
    } else if (head[0] !== "~") {
      throw new Error(`text outside a format: ${command.slice(0, 60)}`);
    }
    // Other tilde commands (darkness, tear-off) act at once and print nothing.
  }
  if (format !== null) throw new Error("the last format is not closed with ^XZ");
  return labels;
}

async function main() {
  const [dpmmText, ...pairs] = process.argv.slice(2);
  const dpmm = Number(dpmmText);
  if (!(dpmm > 0) || pairs.length === 0 || pairs.length % 2 !== 0) {
    console.error("usage: node render_zpl.mjs DPMM PRN OUT_PREFIX [PRN OUT_PREFIX ...]");
    process.exit(2);
  }
  // The renderer draws random numbers through Web Crypto, global only from node 19 on.
  if (!globalThis.crypto) globalThis.crypto = (await import("node:crypto")).webcrypto;
  const { ready } = await import("zpl-renderer-js");
  const { api } = await ready;
  let failed = false;
  for (let i = 0; i < pairs.length; i += 2) {
    const [prn, prefix] = [pairs[i], pairs[i + 1]];
    const report = { prn, labels: [] };
    try {
      const labels = labelsOf(fs.readFileSync(prn, "latin1"));
      for (const [n, label] of labels.entries()) {
        if (!(label.width > 0 && label.height > 0))
          throw new Error(`label ${n + 1} has no ^PW or ^LL`);
        let png = `${prefix}-${n + 1}.png`;
        try {
          const image = await api.zplToBase64Async(
              label.zpl, label.width / dpmm, label.height / dpmm, dpmm);
          fs.writeFileSync(png, Buffer.from(image, "base64"));
        } catch (error) {
          if (!String(error && error.message).startsWith(kNoFields)) throw error;
          png = null;
        }
        report.labels.push({ png, width: label.width, height: label.height,
                             recalls: label.recalls });
      }
    } catch (error) {
      // The renderer's errors carry its whole bundled source in their stack: the message only.
      report.error = String(error && error.message ? error.message : error).split("\n")[0];
      failed = true;
    }
    console.log(JSON.stringify(report));
  }
  process.exit(failed ? 1 : 0);
}

main();
