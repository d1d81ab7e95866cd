# An inventory of records keyed by item name as a script: module variables.
names = ["sword", "shield", "potion", "arrow", "bow", "helmet", "boots", "ring", "gem", "scroll", "key", "map"]
inventory = {}
for name in names:
    inventory[name] = {"name": name, "count": 0, "weight": len(name), "value": 0}
seed = 3
heaviest = 0
for r in range(1000000):
    seed = (seed * 75 + 74) % 65537
    item = inventory[names[seed % 12]]
    item["count"] = item["count"] + 1
    item["value"] = (item["value"] + seed % 100) % 100000
    load = item["count"] * item["weight"]
    if load > heaviest:
        heaviest = load
    if item["count"] > 5000:
        item["count"] = 0
total = 0
for name in names:
    item = inventory[name]
    total += item["count"] + item["value"]
print(total, heaviest)
