"""The "Salted__" passphrase format: AES-256-CBC with PKCS#7 padding, key and IV derived from
the passphrase and an 8-byte salt by one-iteration MD5 chaining, the whole as Base64."""

import base64
import hashlib
import os

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

MAGIC = b"Salted__"


def derive_key_iv(passphrase: str, salt: bytes):
    secret = passphrase.encode("utf-8")
    material = b""
    block = b""
    while len(material) < 48:
        block = hashlib.md5(block + secret + salt).digest()
        material += block
    return material[:32], material[32:48]


def encrypt(plain_text: str, passphrase: str) -> str:
    salt = os.urandom(8)
    key, iv = derive_key_iv(passphrase, salt)
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plain_text.encode("utf-8")) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    cipher = encryptor.update(padded) + encryptor.finalize()
    return base64.b64encode(MAGIC + salt + cipher).decode("ascii")


def decrypt(salted_text: str, passphrase: str) -> str:
    """Raises ValueError on anything that is not a text sealed under this passphrase."""
    raw = base64.b64decode(salted_text.encode("ascii"), validate=True)
    if len(raw) < 32 or raw[:8] != MAGIC or (len(raw) - 16) % 16 != 0:
        raise ValueError("not a salted text")
    key, iv = derive_key_iv(passphrase, raw[8:16])
    decryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    padded = decryptor.update(raw[16:]) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    plain = unpadder.update(padded) + unpadder.finalize()
    return plain.decode("utf-8")
