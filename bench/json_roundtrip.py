# A JSON round trip: records to text with the json module and back.
import json


def run(count, rounds):
    kinds = ["coin", "enemy", "door", "key"]
    records = []
    for i in range(count):
        records.append({"id": i, "kind": kinds[i % 4], "x": i * 3 % 320, "y": i * 7 % 240,
                        "tags": [i % 5, i % 11], "alive": i % 3 != 0})
    total = 0
    for _ in range(rounds):
        text = json.dumps(records)
        back = json.loads(text)
        for record in back:
            if record["alive"]:
                total = (total + record["x"] + record["y"] + record["tags"][1] + len(record["kind"])) % 1000007
    print(total, len(records))


run(2000, 30)
