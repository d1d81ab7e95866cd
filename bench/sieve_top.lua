-- Counting primes with an array of flags as a script: the loops at the top level.
local n = 1000000
local limit = math.floor(math.sqrt(n))
local total, count = 0, 0
for _ = 1, 4 do
  local composite = {}
  for i = 0, n do composite[i] = 0 end
  count = 0
  for i = 2, n do
    if composite[i] == 0 then
      count = count + 1
      if i <= limit then
        for j = i * i, n, i do composite[j] = 1 end
      end
    end
  end
  total = total + count
end
print(count .. " " .. (total - count))
