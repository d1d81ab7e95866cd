# Recursion over trees: a binary search tree built, searched and summed.
import sys


class Node:
    def __init__(self, key):
        self.key = key
        self.left = None
        self.right = None


def insert(node, key):
    if node is None:
        return Node(key)
    if key < node.key:
        node.left = insert(node.left, key)
    elif key > node.key:
        node.right = insert(node.right, key)
    return node


def contains(node, key):
    if node is None:
        return False
    if key == node.key:
        return True
    if key < node.key:
        return contains(node.left, key)
    return contains(node.right, key)


def tree_sum(node):
    if node is None:
        return 0
    return (node.key % 1000 + tree_sum(node.left) + tree_sum(node.right)) % 1000007


def height(node):
    if node is None:
        return 0
    left = height(node.left)
    right = height(node.right)
    if left > right:
        return left + 1
    return right + 1


def run(n, rounds):
    result = 0
    seed = 9
    for _ in range(rounds):
        root = None
        for _ in range(n):
            seed = (seed * 75 + 74) % 65537
            root = insert(root, seed)
        hits = 0
        for i in range(n):
            if contains(root, i * 3):
                hits += 1
        result = (result + hits + tree_sum(root) + height(root)) % 1000007
    print(result)


sys.setrecursionlimit(10000)
run(20000, 4)
