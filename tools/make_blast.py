#!/usr/bin/env python3
# Generates the explosion cloud of the life-lost sequence once, as the grid
# rows pasted into src/assets/images.cpp; run again only to change the cloud.
#
# 1090 distinct single pixels inside the box (3, 2)-(73, 54) of a 77 x 58
# picture, drawn uniformly from the ellipse filling that box, and coloured
# from a shuffled bag of 299 magenta, 264 red, 262 light green, 257 light cyan
# and 8 white, so neither place nor colour shows any structure.
import random

WIDTH, HEIGHT = 77, 58
X1, Y1, X2, Y2 = 3, 2, 73, 54
BAG = [5] * 299 + [4] * 264 + [10] * 262 + [11] * 257 + [15] * 8

def main():
    rng = random.Random(19900607)
    cx, cy = (X1 + X2) / 2, (Y1 + Y2) / 2
    ax, ay = (X2 - X1) / 2 + 0.5, (Y2 - Y1) / 2 + 0.5
    inside = [(x, y) for y in range(Y1, Y2 + 1) for x in range(X1, X2 + 1)
              if ((x - cx) / ax) ** 2 + ((y - cy) / ay) ** 2 <= 1.0]
    spots = rng.sample(inside, len(BAG))
    colours = BAG[:]
    rng.shuffle(colours)
    grid = [['.'] * WIDTH for _ in range(HEIGHT)]
    for (x, y), c in zip(spots, colours):
        grid[y][x] = '%X' % c
    for row in grid:
        print('      "%s",' % ''.join(row))

if __name__ == '__main__':
    main()
