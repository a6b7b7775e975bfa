#!/usr/bin/python3
"""Builds the sandbox publication server tree.

    make-publications.py --out DIR [--today YYYY-MM-DD] [--manifest FILE]
    make-publications.py --out DIR --bulk N [--pages P] [--today YYYY-MM-DD]

DIR receives the tree as the publishing service lays it out:

    <cid>/track_<cid>.wmf                     track image
    <cid>/<country>/<publication>.pdf         publications (name in nine fields)
    <cid>/<country>/reg/p_<store>_<cid>.txt   print marks (Windows-1252, CR LF)
    <cid>/<country>/reg/AddTrack_<cid>_<store>.txt
    <cid>/<country>/reg/grouplist_<cid>.txt
    client_help/Lumivara_Client_<country>.pdf

Dates are placed around --today (default: the current day) so that each of
the list's tabs (upcoming, current, ended) has publications. The manifest,
when asked for, is JSON: one entry per file with its path and, for
publications, the nine fields and the tab it belongs to on --today.
With --bulk, DIR receives only N publications of P pages (default 10) of
the demo customer, as a publication folder holds them, for the benchmarks:
dates spread over the three tabs, each page with offers and running text,
the word "Räksallad" on one page of every tenth publication and on the last
page of each publication of 300 pages or more, and a word of its own on the
first page of each ("KAMPANJ" and its number).
Needs Debian's python3-reportlab.
"""
import argparse
import datetime as dt
import json
import os
import struct
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

CUSTOMER = "10001-20002-30003"
PARTNER = "20001-30002-40003"

# (id1, id2, id3, country, name, start offset or fixed date, end, cid, kind, pages, note)
# Offsets are days from today; strings are fixed dates (their descriptions are in seed.sql).
PUBLICATIONS = [
    ("!", "!", "!", "0046", "Veckoblad", -3, 4, CUSTOMER, "Standard", 4, "alla butiker i Sverige"),
    ("!", "Standard", "Stor", "0046", "Storbutik", -1, 13, CUSTOMER, "Erbjudande", 3, "profil Standard, storlek Stor"),
    ("!", "!", "Liten", "0046", "Smaformat", 0, 6, CUSTOMER, "Affisch", 2, "storlek Liten"),
    ("!", "Standard", "!", "0046", "Helg", 5, 7, CUSTOMER, "Erbjudande", 2, "profil Standard"),
    ("!", "!", "!", "0046", "Sommarrea", 20, 40, CUSTOMER, "Standard", 5, "alla butiker i Sverige"),
    ("!", "!", "!", "0046", "Vinterrea", -60, -30, CUSTOMER, "Standard", 3, "alla butiker i Sverige"),
    ("1001", "!", "!", "0046", "Butiksbrev", -2, 5, CUSTOMER, "Standard", 2, "butik 1001"),
    ("1002", "!", "!", "0046", "Hamnbrev", -2, 5, CUSTOMER, "Standard", 2, "butik 1002"),
    ("Kedja", "!", "!", "0046", "Kedjeblad", -1, 6, CUSTOMER, "Affisch", 3, "gruppen Kedja"),
    ("Sommar", "Standard", "!", "0046", "Sommarfest", 3, 10, CUSTOMER, "Erbjudande", 2, "gruppen Sommar"),
    ("!", "Premium", "!", "0046", "Premium", -1, 6, CUSTOMER, "Standard", 2, "profil Premium (ingen demobutik)"),
    ("!", "!", "!", "0046", "Gastblad", -1, 6, PARTNER, "Standard", 2, "annan kund i samma mapp"),
    ("!", "!", "!", "0046", "Sortiment", "20200101", "20991231", CUSTOMER, "Standard", 12, "alla butiker i Sverige"),
    ("!", "Standard", "!", "0046", "Kampanj", "20210301", "20210331", CUSTOMER, "Standard", 3, "profil Standard"),
    ("Kedja", "!", "!", "0046", "Medlemsvecka", "20210510", "20210516", CUSTOMER, "Erbjudande", 2, "gruppen Kedja"),
    ("!", "!", "!", "0047", "Ukeblad", -3, 4, CUSTOMER, "Standard", 3, "alle butikker i Norge"),
    ("2001", "!", "!", "0047", "Butikkbrev", 0, 7, CUSTOMER, "Standard", 2, "butikk 2001"),
    ("!", "!", "!", "0046", "Partnerkatalog", -5, 25, PARTNER, "Katalog", 6, "alla partnerbutiker"),
    ("!", "Bas", "!", "0046", "Basutbud", -1, 6, PARTNER, "Standard", 3, "sortiment Bas"),
    ("5001", "!", "!", "0046", "Partnerbrev", 2, 9, PARTNER, "Standard", 2, "butik 5001"),
    ("!", "!", "!", "0046", "Partnerrea", -40, -10, PARTNER, "Standard", 2, "alla partnerbutiker"),
    ("!", "!", "Stor", "0046", "Storformat", -7, 21, CUSTOMER, "Affisch", 4, "storlek Stor"),
]

PRODUCTS = [
    ("Kaffe mellanrost 500 g", "49,90"), ("Knäckebröd råg 520 g", "24,50"),
    ("Lingonsylt 400 g", "32,00"), ("Äppelmust 1 l", "19,90"),
    ("Ostbågar 300 g", "27,50"), ("Färsk lax 400 g", "89,00"),
    ("Smör normalsaltat 500 g", "54,90"), ("Havregryn 1,5 kg", "29,90"),
    ("Blåbär frysta 750 g", "44,00"), ("Köttbullar 1 kg", "99,00"),
]


def ymd(today, value):
    if isinstance(value, str):
        return value
    return (today + dt.timedelta(days=value)).strftime("%Y%m%d")


def tab(today, start, end):
    day = today.strftime("%Y%m%d")
    if start > day:
        return "upcoming"
    if end < day:
        return "ended"
    return "current"


def pretty(d):
    return f"{d[0:4]}-{d[4:6]}-{d[6:8]}"


def write_pdf(path, title, lines, pages, search_word):
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setTitle(title)
    c.setAuthor("Lumivara sandbox")
    width, height = A4
    for page in range(1, pages + 1):
        c.setFillColorRGB(0.12, 0.33, 0.55)
        c.rect(0, height - 90, width, 90, fill=1, stroke=0)
        c.setFillColorRGB(1, 1, 1)
        c.setFont("Helvetica-Bold", 26)
        c.drawString(40, height - 58, title)
        c.setFillColorRGB(0, 0, 0)
        c.setFont("Helvetica", 12)
        y = height - 130
        if page == 1:
            for line in lines:
                c.drawString(40, y, line)
                y -= 20
            y -= 10
        c.setFont("Helvetica-Bold", 14)
        c.drawString(40, y, f"Erbjudanden sida {page}")
        y -= 26
        c.setFont("Helvetica", 12)
        for i in range(6):
            name, price = PRODUCTS[(page * 3 + i) % len(PRODUCTS)]
            c.drawString(60, y, name)
            c.drawRightString(width - 60, y, f"{price} kr")
            y -= 20
        c.setFont("Helvetica-Oblique", 10)
        c.drawString(40, 60, f"Sökord: {search_word}")
        c.drawRightString(width - 40, 40, f"Sida {page} av {pages}")
        c.showPage()
    c.save()


def write_bulk(out, count, pages, today):
    os.makedirs(out, exist_ok=True)
    filler = ("Veckans erbjudanden i butiken: färskt från disken, bröd från bageriet och frukt "
              "i säsong. Fråga personalen om dagens tips.")
    for n in range(1, count + 1):
        start = ymd(today, -30 + (n * 7) % 60)
        end = ymd(today, -30 + (n * 7) % 60 + 7)
        name = f"Bulk{n:03d}"
        path = os.path.join(out, f"!_!_!_0046_{name}_{start}_{end}_{CUSTOMER}_Standard_.pdf")
        c = canvas.Canvas(path, pagesize=A4, invariant=1)
        c.setTitle(name)
        width, height = A4
        special = n % 10 == 0 or pages >= 300
        for page in range(1, pages + 1):
            c.setFont("Helvetica-Bold", 22)
            c.drawString(40, height - 60, f"{name} sida {page}")
            c.setFont("Helvetica", 11)
            y = height - 100
            if page == 1:
                c.drawString(40, y, f"Sökord: KAMPANJ{n}")
                y -= 18
            for i in range(8):
                product, price = PRODUCTS[(n + page * 3 + i) % len(PRODUCTS)]
                c.drawString(60, y, f"{product} {price} kr")
                y -= 18
            for line in range(6):
                c.drawString(40, y, filler[line * 20:] + " " + filler[:line * 20])
                y -= 16
            if special and page == (pages if pages >= 300 else 1 + n % pages):
                c.drawString(40, y - 10, "Räksallad med ägg och dill 59,00 kr")
            c.showPage()
        c.save()


def wmf(width, height, fill, text):
    """A small placeable Windows Metafile: filled rectangle, ellipse, text."""
    records = []

    def rec(func, *words, raw=b""):
        body = struct.pack("<%dh" % len(words), *words) + raw
        if len(body) % 2:
            body += b"\0"
        records.append(struct.pack("<IH", 3 + len(body) // 2, func) + body)

    def colorref(rgb):
        r, g, b = rgb
        return struct.pack("<I", r | (g << 8) | (b << 16))

    rec(0x020B, 0, 0)  # SETWINDOWORG y, x
    rec(0x020C, height, width)  # SETWINDOWEXT y, x
    rec(0x02FC, 0, raw=colorref(fill) + struct.pack("<h", 0))  # CREATEBRUSHINDIRECT solid -> object 0
    rec(0x012D, 0)  # SELECTOBJECT brush
    rec(0x02FA, 0, 2, 0, raw=colorref((30, 30, 30)))  # CREATEPENINDIRECT solid width 2 -> object 1
    rec(0x012D, 1)
    rec(0x041B, height - 1, width - 1, 0, 0)  # RECTANGLE bottom, right, top, left
    rec(0x02FC, 0, raw=colorref((255, 255, 255)) + struct.pack("<h", 0))  # white brush -> object 2
    rec(0x012D, 2)
    rec(0x0418, height - 10, height - 10, 10, 10)  # ELLIPSE: a circle at the left
    face = b"Arial".ljust(32, b"\0")
    font = struct.pack("<5h8B", -(height // 3), 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0) + face
    rec(0x02FB, raw=font)  # CREATEFONTINDIRECT -> object 3
    rec(0x012D, 3)
    rec(0x0102, 1)  # SETBKMODE TRANSPARENT
    rec(0x0209, raw=colorref((255, 255, 255)))  # SETTEXTCOLOR
    data = text.encode("cp1252")
    padded = data + (b"\0" if len(data) % 2 else b"")
    rec(0x0521, len(data), raw=padded + struct.pack("<hh", height // 3, height))  # TEXTOUT y, x
    for obj in (3, 2, 1, 0):
        rec(0x01F0, obj)  # DELETEOBJECT
    rec(0x0000)  # EOF
    body = b"".join(records)
    size_words = 9 + len(body) // 2
    max_record = max(len(r) // 2 for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, 4, max_record, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 1440, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        checksum ^= w
    return placeable + struct.pack("<H", checksum) + header + body


def write_text(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp1252"))


def help_pdf(path, language, country):
    texts = {
        "0046": ("Lumivara Client – hjälp", ["Så här hämtar du publikationer: klicka på Hämta PDF.",
                                              "Skriv ut hela publikationen eller valda sidor.",
                                              "Spår: välj ett annat spår i listan Spår."]),
        "0044": ("Lumivara Client – help", ["Fetching publications: click Hämta PDF.",
                                             "Print the whole publication or selected pages.",
                                             "Tracks: pick another track in the track list."]),
        "0047": ("Lumivara Client – hjelp", ["Slik henter du publikasjoner: klikk Hämta PDF.",
                                              "Skriv ut hele publikasjonen eller valgte sider.",
                                              "Spor: velg et annet spor i listen."]),
    }
    title, lines = texts[country]
    write_pdf(path, title, lines + [f"Språkkod {country} ({language})"], 3, f"HJALP{country}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--today", default=dt.date.today().isoformat())
    ap.add_argument("--manifest")
    ap.add_argument("--bulk", type=int)
    ap.add_argument("--pages", type=int, default=10)
    args = ap.parse_args()
    today = dt.date.fromisoformat(args.today)
    if args.bulk:
        write_bulk(args.out, args.bulk, args.pages, today)
        return 0
    out = args.out
    manifest = []

    for fields in PUBLICATIONS:
        id1, id2, id3, country, name, start, end, cid, kind, pages, note = fields
        start, end = ymd(today, start), ymd(today, end)
        filename = f"{id1}_{id2}_{id3}_{country}_{name}_{start}_{end}_{cid}_{kind}_.pdf"
        folder = os.path.join(out, CUSTOMER if cid == PARTNER and name == "Gastblad" else cid, country)
        os.makedirs(folder, exist_ok=True)
        lines = [f"Kampanj: {name}", f"För: {note}", f"Gäller {pretty(start)} – {pretty(end)}", f"Typ: {kind}"]
        write_pdf(os.path.join(folder, filename), name, lines, pages, name.upper())
        manifest.append({"path": os.path.relpath(os.path.join(folder, filename), out),
                         "fields": [id1, id2, id3, country, name, start, end, cid, kind],
                         "pages": pages, "tab": tab(today, start, end)})

    # A file still being uploaded by the publishing side: never fetched.
    tmp = os.path.join(out, CUSTOMER, "0046",
                       f"!_!_!_0046_Uppladdning_{ymd(today, 0)}_{ymd(today, 7)}_{CUSTOMER}_Standard_.pdf.tmp")
    write_pdf(tmp, "Uppladdning", ["Halvfärdig uppladdning"], 1, "UPPLADDNING")
    manifest.append({"path": os.path.relpath(tmp, out)})

    # Register folders: print marks, track files, group list.
    def lower_name(i):
        return os.path.basename(manifest[i]["path"]).lower()

    reg = os.path.join(out, CUSTOMER, "0046", "reg")
    os.makedirs(reg, exist_ok=True)
    files = {
        f"p_1001_{CUSTOMER}.txt": [lower_name(0), lower_name(12), lower_name(12),
                                   f"!_!_!_0046_gammal_20200101_20200131_{CUSTOMER}_standard_.pdf"],
        f"AddTrack_{CUSTOMER}_1001.txt": [f"{PARTNER};Nordisk Partner AB;5001"],
        f"AddTrack_{CUSTOMER}_1002.txt": [],
        f"grouplist_{CUSTOMER}.txt": ["Kedja", "Sommar"],
    }
    for name, lines in files.items():
        write_text(os.path.join(reg, name), lines)
        manifest.append({"path": os.path.relpath(os.path.join(reg, name), out)})
    os.makedirs(os.path.join(out, CUSTOMER, "0047", "reg"), exist_ok=True)
    preg = os.path.join(out, PARTNER, "0046", "reg")
    os.makedirs(preg, exist_ok=True)
    write_text(os.path.join(preg, f"grouplist_{PARTNER}.txt"), [])

    # Track images in the customers' folders.
    for cid, color, text in ((CUSTOMER, (31, 84, 140), "Lumivara"), (PARTNER, (170, 60, 40), "Partner")):
        path = os.path.join(out, cid, f"track_{cid}.wmf")
        with open(path, "wb") as f:
            f.write(wmf(400, 120, color, text))
        manifest.append({"path": os.path.relpath(path, out)})

    help_dir = os.path.join(out, "client_help")
    os.makedirs(help_dir, exist_ok=True)
    for country, language in (("0046", "Swedish"), ("0044", "English"), ("0047", "Norwegian")):
        path = os.path.join(help_dir, f"Lumivara_Client_{country}.pdf")
        help_pdf(path, language, country)
        manifest.append({"path": os.path.relpath(path, out)})

    if args.manifest:
        with open(args.manifest, "w", encoding="utf-8") as f:
            json.dump({"today": today.isoformat(), "files": manifest}, f, ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
