#!/usr/bin/env python3
"""Writes data/sales.csv, the example job's data: generated sales cases (fixed seed, so the
file and the tables made from it are the same on every machine)."""
import csv
import os
import random

PRODUCTS = {"Anchor": 12.50, "Beacon": 19.90, "Compass": 34.00, "Drift": 7.25, "Ember": 52.00}
REGIONS = {"North": 1.10, "South": 0.95, "East": 1.00, "West": 0.90}


def main():
    rng = random.Random(2026)
    rows = []
    for year in (2025, 2026):
        for month in range(1, 13):
            for region, demand in REGIONS.items():
                for product, price in PRODUCTS.items():
                    for _ in range(rng.randint(4, 9)):
                        units = max(1, int(rng.gauss(12 * demand, 5)))
                        discount = rng.choice((0, 0, 0, 0.05, 0.10))
                        revenue = round(units * price * (1 - discount), 2)
                        cost = round(revenue * rng.uniform(0.55, 0.8), 2)
                        rows.append((year, month, region, product, units,
                                     f"{revenue:.2f}", f"{cost:.2f}"))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "sales.csv")
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\r\n")
        w.writerow(("year", "month", "region", "product", "units", "revenue", "cost"))
        w.writerows(rows)
    print(f"{path}: {len(rows)} cases")


if __name__ == "__main__":
    main()
