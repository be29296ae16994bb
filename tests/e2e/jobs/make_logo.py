"""Makes logo.png, the image of the end-to-end jobs: a small asymmetric mark (a frame open at the
bottom and right, a triangle and a square), so that a turned or mirrored graphic cannot pass for
the original. Run with a python that has PIL: /usr/bin/python3 make_logo.py"""

import os

from PIL import Image, ImageDraw

image = Image.new("RGB", (40, 24), "white")
draw = ImageDraw.Draw(image)
draw.line([(0, 0), (39, 0)], fill="black", width=2)
draw.line([(0, 0), (0, 23)], fill="black", width=2)
draw.polygon([(4, 4), (20, 4), (4, 18)], fill="black")
draw.rectangle([28, 14, 33, 19], fill="black")
image.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "logo.png"), optimize=True)
