-- Counting words in a table keyed by strings.
local function run(rounds)
  local vocabulary = {}
  for i = 0, 1999 do vocabulary[i] = "word" .. i end
  local text = {}
  local seed = 1
  for i = 1, 50000 do
    seed = (seed * 75 + 74) % 65537
    text[i] = vocabulary[math.floor((seed % 2000) * (seed % 3) / 2)]
  end
  local counts = {}
  for _ = 1, rounds do
    for _, w in ipairs(text) do
      local c = counts[w]
      if c ~= nil then counts[w] = c + 1 else counts[w] = 1 end
    end
  end
  local most, distinct = 0, 0
  for i = 0, 1999 do
    local c = counts[vocabulary[i]] or 0
    if c > 0 then distinct = distinct + 1 end
    if c > most then most = c end
  end
  print(distinct .. " " .. most .. " " .. counts["word7"])
end

run(40)
