# Fractal iterations on floats: the Mandelbrot set on a character grid.
def run(size, limit):
    inside = 0
    steps = 0
    for py in range(size):
        ci = py * 2.0 / size - 1.0
        for px in range(size):
            cr = px * 2.5 / size - 2.0
            zr = 0.0
            zi = 0.0
            n = 0
            while n < limit and zr * zr + zi * zi <= 4.0:
                t = zr * zr - zi * zi + cr
                zi = 2.0 * zr * zi + ci
                zr = t
                n += 1
            steps += n
            if n == limit:
                inside += 1
    print(inside, steps)


run(400, 200)
