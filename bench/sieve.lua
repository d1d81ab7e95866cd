-- Counting primes with an array of flags, sieved several times.
local function sieve(n)
  local composite = {}
  for i = 0, n do composite[i] = 0 end
  local limit = math.floor(math.sqrt(n))
  local count = 0
  for i = 2, n do
    if composite[i] == 0 then
      count = count + 1
      if i <= limit then
        for j = i * i, n, i do composite[j] = 1 end
      end
    end
  end
  return count
end

local function run(n, rounds)
  local total = 0
  for _ = 1, rounds do total = total + sieve(n) end
  print(sieve(n) .. " " .. total)
end

run(1000000, 3)
