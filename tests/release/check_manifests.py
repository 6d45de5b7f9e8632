#!/usr/bin/python3
"""Checks the winget and Scoop manifests of a release against the packages that they name.

usage: check_manifests.py RELEASE_FOLDER

Each manifest must parse, have every field that its format requires (winget's schema 1.6.0;
Scoop's app manifest) and those that the release promises, and each hash and MSI code must be
that of the package it names, read from the package itself. Run with Debian's Python 3, which
has python3-yaml.
"""
import glob
import hashlib
import json
import os
import re
import subprocess
import sys

import yaml

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def sha256(path):
    with open(path, "rb") as package:
        return hashlib.sha256(package.read()).hexdigest()


def msi_codes(msi):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True, text=True).stdout
    rows = dict(row.split("\t", 1) for row in table.splitlines() if "\t" in row)
    return rows["ProductCode"].strip(), rows["UpgradeCode"].strip()


def package_of(folder, url):
    path = os.path.join(folder, url.rsplit("/", 1)[-1])
    check(os.path.isfile(path), f"{url} names no package of the release")
    return path


def check_winget(folder):
    sets = glob.glob(os.path.join(folder, "manifests", "winget", "*", "*"))
    check(len(sets) == 1, f"one winget manifest set, not {len(sets)}")
    if len(sets) != 1:
        return
    files = {}
    for path in glob.glob(os.path.join(sets[0], "*.yaml")):
        with open(path, encoding="utf-8") as manifest:
            files[path] = yaml.safe_load(manifest)
    by_type = {manifest.get("ManifestType"): manifest for manifest in files.values()}
    check(set(by_type) == {"version", "installer", "defaultLocale"}, f"winget manifest types: {sorted(by_type)}")
    required = {
        "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
        "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
        "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                          "License", "ShortDescription", "ManifestType", "ManifestVersion"],
    }
    for kind, manifest in by_type.items():
        for field in required.get(kind, []):
            check(manifest.get(field) not in (None, ""), f"winget {kind} manifest lacks {field}")
        version = tuple(int(part) for part in str(manifest.get("ManifestVersion", "0")).split("."))
        check(version >= (1, 6, 0), f"winget {kind} manifest of schema {manifest.get('ManifestVersion')}")
        check(re.fullmatch(r"[^.\s]{1,32}(\.[^.\s]{1,32}){1,7}", str(manifest.get("PackageIdentifier"))) is not None,
              f"winget {kind} manifest's identifier {manifest.get('PackageIdentifier')}")
    identifiers = {(m.get("PackageIdentifier"), str(m.get("PackageVersion"))) for m in by_type.values()}
    check(len(identifiers) == 1, f"the winget manifests name one package and version: {identifiers}")
    check(by_type.get("version", {}).get("DefaultLocale") == by_type.get("defaultLocale", {}).get("PackageLocale"),
          "the default locale's manifest is the one the version manifest names")
    installer = by_type.get("installer", {})
    check(installer.get("InstallerType") == "msi", "winget installer type msi")
    check(installer.get("Scope") == "user", "winget scope user")
    architectures = []
    for entry in installer.get("Installers") or []:
        architectures.append(entry.get("Architecture"))
        msi = package_of(folder, entry.get("InstallerUrl", ""))
        if not os.path.isfile(msi):
            continue
        check(msi.endswith({"x86": "-win32.msi", "x64": "-win64.msi"}.get(entry.get("Architecture"), "?")),
              f"{entry.get('Architecture')} names {msi}")
        check(str(entry.get("InstallerSha256", "")).lower() == sha256(msi), f"winget hash of {msi}")
        product_code, upgrade_code = msi_codes(msi)
        check(entry.get("ProductCode") == product_code, f"winget product code of {msi}")
        entries = entry.get("AppsAndFeaturesEntries") or [{}]
        check(entries[0].get("UpgradeCode") == upgrade_code, f"winget upgrade code of {msi}")
    check(sorted(architectures) == ["x64", "x86"], f"winget installers for x86 and x64: {architectures}")


def check_scoop(folder):
    with open(os.path.join(folder, "manifests", "scoop", "zelk-upload.json"), encoding="utf-8") as manifest:
        app = json.load(manifest)
    for field in ["version", "description", "homepage", "license", "architecture", "bin", "shortcuts", "checkver",
                  "autoupdate"]:
        check(app.get(field) not in (None, "", [], {}), f"scoop manifest lacks {field}")
    for scoop_name, suffix in (("32bit", "-win32.zip"), ("64bit", "-win64.zip")):
        build = app.get("architecture", {}).get(scoop_name, {})
        package = package_of(folder, build.get("url", ""))
        check(package.endswith(suffix), f"scoop {scoop_name} names {package}")
        if os.path.isfile(package):
            check(build.get("hash") == sha256(package), f"scoop hash of {package}")
        later = app.get("autoupdate", {}).get("architecture", {}).get(scoop_name, {}).get("url", "")
        check("$version" in later, f"scoop autoupdate address for {scoop_name}: {later}")
    check(app.get("bin") == "zelk-upload.exe", "scoop bin")
    check(app.get("shortcuts", [[None]])[0][0] == "zelk-upload.exe", "scoop shortcut")


def main(folder):
    check_winget(folder)
    check_scoop(folder)
    for failure in failures:
        print(f"manifests: {failure}")
    print("manifests: " + ("every check passed" if not failures else f"{len(failures)} checks failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
