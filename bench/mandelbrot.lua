-- Fractal iterations on floats: the Mandelbrot set on a character grid.
local function run(size, limit)
  local inside, steps = 0, 0
  for py = 0, size - 1 do
    local ci = py * 2.0 / size - 1.0
    for px = 0, size - 1 do
      local cr = px * 2.5 / size - 2.0
      local zr, zi, n = 0.0, 0.0, 0
      while n < limit and zr * zr + zi * zi <= 4.0 do
        local t = zr * zr - zi * zi + cr
        zi = 2.0 * zr * zi + ci
        zr = t
        n = n + 1
      end
      steps = steps + n
      if n == limit then inside = inside + 1 end
    end
  end
  print(inside .. " " .. steps)
end

run(400, 200)
