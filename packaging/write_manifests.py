#!/usr/bin/env python3
"""Writes the manifests by which winget and Scoop install a release, from its packages.

usage: write_manifests.py RELEASE_FOLDER VERSION BASE_URL

RELEASE_FOLDER holds zelk-upload-VERSION-win32 and -win64, each as .msi and .zip; BASE_URL is the
address that they are downloaded from, with VERSION standing for the version where a later
release's address differs. The manifests land in RELEASE_FOLDER/manifests: winget's set of
version, installer and default-locale files (schema 1.6.0) for the MSIs, under
winget/<identifier>/VERSION, and Scoop's app manifest for the zips, scoop/zelk-upload.json.
Each hash is of the file as shipped, and the MSI's codes are read from the MSI itself (msiinfo).
"""
import hashlib
import json
import os
import subprocess
import sys

IDENTIFIER = "ZelkUploadDevelopers.ZelkUpload"
PUBLISHER = "Zelk Upload developers"
NAME = "Zelk Upload"
LICENSE = "MIT"
DESCRIPTION = "Hands an amateur-radio log in ADIF, with a call sign and password, to the Zelk upload library."
MANIFEST_VERSION = "1.6.0"
# winget's and Scoop's names of the two builds.
BUILDS = (("win32", "x86", "32bit"), ("win64", "x64", "64bit"))


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as package:
        for block in iter(lambda: package.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def msi_property(msi, name):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True, text=True).stdout
    for row in table.splitlines():
        key, _, value = row.partition("\t")
        if key == name:
            return value.strip()
    raise SystemExit(f"{msi} has no {name}")


def yaml_value(value):
    # Quoted as YAML's double-quoted scalars, which JSON's strings are.
    return json.dumps(value)


def write_yaml(path, schema, fields):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{schema}.{MANIFEST_VERSION}.schema.json\n")
        for line in fields:
            out.write(line + "\n")


def winget(folder, version, base_url):
    target = os.path.join(folder, "manifests", "winget", IDENTIFIER, version)
    os.makedirs(target, exist_ok=True)
    head = [f"PackageIdentifier: {IDENTIFIER}", f"PackageVersion: {yaml_value(version)}"]
    write_yaml(os.path.join(target, f"{IDENTIFIER}.yaml"), "version",
               head + ["DefaultLocale: en-US", "ManifestType: version", f"ManifestVersion: {MANIFEST_VERSION}"])
    installers = ["InstallerType: msi", "Scope: user", "UpgradeBehavior: install", "Installers:"]
    for build, architecture, _ in BUILDS:
        msi_name = f"zelk-upload-{version}-{build}.msi"
        msi = os.path.join(folder, msi_name)
        installers += [
            f"  - Architecture: {architecture}",
            f"    InstallerUrl: {yaml_value(base_url + '/' + msi_name)}",
            f"    InstallerSha256: {sha256(msi).upper()}",
            f"    ProductCode: {yaml_value(msi_property(msi, 'ProductCode'))}",
            "    AppsAndFeaturesEntries:",
            f"      - UpgradeCode: {yaml_value(msi_property(msi, 'UpgradeCode'))}",
        ]
    write_yaml(os.path.join(target, f"{IDENTIFIER}.installer.yaml"), "installer",
               head + installers + ["ManifestType: installer", f"ManifestVersion: {MANIFEST_VERSION}"])
    write_yaml(os.path.join(target, f"{IDENTIFIER}.locale.en-US.yaml"), "defaultLocale",
               head + ["PackageLocale: en-US", f"Publisher: {yaml_value(PUBLISHER)}", f"PackageName: {yaml_value(NAME)}",
                       f"License: {LICENSE}", f"ShortDescription: {yaml_value(DESCRIPTION)}",
                       "ManifestType: defaultLocale", f"ManifestVersion: {MANIFEST_VERSION}"])


def scoop(folder, version, base_url):
    target = os.path.join(folder, "manifests", "scoop")
    os.makedirs(target, exist_ok=True)
    architecture = {}
    autoupdate = {}
    for build, _, scoop_name in BUILDS:
        zip_name = f"zelk-upload-{version}-{build}.zip"
        architecture[scoop_name] = {"url": f"{base_url}/{zip_name}", "hash": sha256(os.path.join(folder, zip_name))}
        later = f"{base_url}/{zip_name}".replace(version, "$version")
        autoupdate[scoop_name] = {"url": later}
    manifest = {
        "version": version,
        "description": DESCRIPTION,
        "homepage": base_url,
        "license": LICENSE,
        "architecture": architecture,
        "bin": "zelk-upload.exe",
        "shortcuts": [["zelk-upload.exe", NAME]],
        "checkver": {"url": base_url.replace(version, "") or base_url, "regex": r"zelk-upload-([\d.]+)-win32\.zip"},
        "autoupdate": {"architecture": autoupdate},
    }
    with open(os.path.join(target, "zelk-upload.json"), "w", encoding="utf-8", newline="\n") as out:
        json.dump(manifest, out, indent=4)
        out.write("\n")


def main(folder, version, base_url):
    base_url = base_url.rstrip("/")
    winget(folder, version, base_url)
    scoop(folder, version, base_url)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
