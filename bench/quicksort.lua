-- Sorting: a quicksort written in the language, then the built-in sort.
local function quicksort(xs, low, high)
  while low < high do
    local pivot = xs[math.floor((low + high) / 2)]
    local i, j = low, high
    while i <= j do
      while xs[i] < pivot do i = i + 1 end
      while xs[j] > pivot do j = j - 1 end
      if i <= j then
        xs[i], xs[j] = xs[j], xs[i]
        i = i + 1
        j = j - 1
      end
    end
    if j - low < high - i then
      quicksort(xs, low, j)
      low = i
    else
      quicksort(xs, i, high)
      high = j
    end
  end
end

local function run(n, rounds)
  local checksum, seed = 0, 11
  for _ = 1, rounds do
    local xs, ys = {}, {}
    for i = 1, n do
      seed = (seed * 75 + 74) % 65537
      xs[i] = seed
      ys[i] = seed
    end
    quicksort(xs, 1, n)
    table.sort(ys)
    for i = 0, n - 1, 97 do
      if xs[i + 1] ~= ys[i + 1] then print("mismatch at " .. i) end
      checksum = (checksum + xs[i + 1] * (i % 7)) % 1000007
    end
  end
  print(checksum)
end

run(50000, 6)
