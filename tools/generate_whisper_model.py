#!/usr/bin/env python3
"""Writes a whisper.cpp model file (legacy ggml format) with chosen dimensions,
seeded random weights and a planted transcript.

Random weights alone make whisper.cpp decode pathologically: no token wins,
end-of-text never comes and every window falls back through all temperatures.
So a transcript is planted on top of the random weights. The token embedding is
tied to the output projection: every planted token gets a strong embedding along
a dimension of its own, and one MLP unit per planted token in the last decoder
layer writes into the dimension of the token that follows it. Greedy decoding
then walks a fixed chain, <|transcribe|> <|t0|> words <|t1|> ... <|endoftext|>,
with no fallbacks, while the compute stays that of the chosen shape.

Only the standard library is used, so a clean machine can run it.
"""

import argparse
import array
import math
import random
import struct
import sys

GGML_FILE_MAGIC = 0x67676D6C
FTYPE_F16 = 1
TYPE_F32 = 0
TYPE_F16 = 1

# A multilingual vocabulary: the file holds the 50,257 text tokens and
# whisper.cpp adds the special ones (end-of-text, languages, timestamps).
N_VOCAB = 51865
N_TEXT_TOKENS = 50257
TOKEN_EOT = 50257
TOKEN_TRANSCRIBE = 50359
TOKEN_BEG = 50364
TIMESTAMP_STEP = 0.02
MAX_TIMESTAMP_STEPS = 1500

N_MELS = 80
N_FFT_BINS = 201
SAMPLE_RATE = 16000

# name: (state, heads, encoder layers, decoder layers)
SHAPES = {
    # Very small: loads and transcribes in well under a second.
    "micro": (64, 2, 1, 1),
    "tiny": (384, 6, 4, 4),
    "base": (512, 8, 6, 6),
    "small": (768, 12, 12, 12),
    # Above 450,000,000 bytes, like a real speech model, but cheap to run: no
    # encoder layers, and most bytes in the token embedding and a few decoder
    # layers, which cost little per decoded token.
    "bulky": (1536, 12, 0, 4),
}

# Random weights stay small next to the planted signal: their noise in the
# residual stream grows with the state size, so wider shapes get smaller ones.
def weight_scale(state):
    return min(0.02, 8.0 / state)


EMBEDDING_STRENGTH = 30.0
CHAIN_STRENGTH = 200.0


def parse_segment(text):
    try:
        start, end, words = text.split(":", 2)
        return float(start), float(end), words.split()
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected START:END:TEXT, got {text!r}")


def default_segments(word_count):
    """word_count distinct made-up words, ten to a segment, spread over 0..29.98 s."""
    syllables = ["ka", "lo", "mi", "ne", "su", "ta", "ri", "vo", "pe", "du"]
    words = []
    for i in range(word_count):
        a, b, c = i % 10, (i // 10) % 10, (i // 100) % 10
        words.append(syllables[a] + syllables[b] + syllables[c])
    if not words:
        return []
    groups = [words[i:i + 10] for i in range(0, len(words), 10)]
    span = MAX_TIMESTAMP_STEPS * TIMESTAMP_STEP / len(groups)
    segments = []
    for n, group in enumerate(groups):
        start = n * span + (TIMESTAMP_STEP if n else 0.0)
        end = (n + 1) * span - TIMESTAMP_STEP
        segments.append((start, end, group))
    return segments


def timestamp_token(seconds):
    steps = round(seconds / TIMESTAMP_STEP)
    if not 0 <= steps <= MAX_TIMESTAMP_STEPS:
        raise SystemExit(f"timestamp {seconds} s lies outside 0..30 s")
    return TOKEN_BEG + steps


def byte_tokens():
    """The 256 single-byte tokens in GPT-2 order, so that id 220 is b' '."""
    printable = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    rest = [b for b in range(256) if b not in printable]
    return [bytes([b]) for b in printable + rest]


def build_vocabulary(segments):
    """Returns the vocabulary texts and the token id of every planted word."""
    vocab = byte_tokens()
    word_ids = {}
    for _, _, words in segments:
        for word in words:
            if word in word_ids:
                raise SystemExit(f"the transcript repeats the word {word!r}; planted words must be distinct")
            word_ids[word] = len(vocab)
            vocab.append((" " + word).encode("utf-8"))
    if len(vocab) > N_TEXT_TOKENS:
        raise SystemExit("too many planted words")
    while len(vocab) < N_TEXT_TOKENS:
        vocab.append(f"[t{len(vocab)}]".encode("ascii"))
    return vocab, word_ids


def build_chain(segments, word_ids):
    chain = [TOKEN_TRANSCRIBE]
    for start, end, words in segments:
        chain.append(timestamp_token(start))
        chain.extend(word_ids[w] for w in words)
        chain.append(timestamp_token(end))
    chain.append(TOKEN_EOT)
    stamps = [t for t in chain if t >= TOKEN_BEG]
    if any(b <= a for a, b in zip(stamps, stamps[1:])):
        raise SystemExit("segment times must increase strictly, one segment after another")
    return chain


def mel_filters():
    """A triangular mel filterbank, 80 filters over the 201 bins of a 400-point FFT."""
    def mel(hz):
        return 2595.0 * math.log10(1.0 + hz / 700.0)

    def hz(m):
        return 700.0 * (10 ** (m / 2595.0) - 1.0)

    top = mel(SAMPLE_RATE / 2)
    edges = [hz(top * i / (N_MELS + 1)) for i in range(N_MELS + 2)]
    bin_hz = [SAMPLE_RATE / 2 * k / (N_FFT_BINS - 1) for k in range(N_FFT_BINS)]
    values = []
    for m in range(N_MELS):
        lo, mid, hi = edges[m], edges[m + 1], edges[m + 2]
        for f in bin_hz:
            rising = (f - lo) / (mid - lo)
            falling = (hi - f) / (hi - mid)
            values.append(max(0.0, min(rising, falling)) * 2.0 / (hi - lo))
    return values


class Writer:
    def __init__(self, out, rng, scale, sparse=False):
        self.out = out
        self.rng = rng
        # Weights left as holes in the file: zeros that take no disk space.
        self.sparse = sparse
        # One block of seeded normal values, sliced from random offsets:
        # generating hundreds of millions of values one by one would take minutes.
        pool = [] if sparse else [rng.gauss(0.0, scale) for _ in range(1 << 18)]
        self.pool16 = struct.pack(f"<{len(pool)}e", *pool)
        self.pool32 = array.array("f", pool).tobytes()

    def header(self, hparams, filters, vocab):
        self.out.write(struct.pack("<I", GGML_FILE_MAGIC))
        self.out.write(struct.pack("<11i", *hparams))
        self.out.write(struct.pack("<2i", N_MELS, N_FFT_BINS))
        self.out.write(array.array("f", filters).tobytes())
        self.out.write(struct.pack("<i", len(vocab)))
        for text in vocab:
            self.out.write(struct.pack("<I", len(text)))
            self.out.write(text)

    def random_bytes(self, count, pool):
        """count bytes of random values, whole elements, from a random offset."""
        start = self.rng.randrange(0, len(pool) // 4) * 4
        parts = []
        remaining = count
        while remaining > 0:
            piece = pool[start:start + remaining]
            parts.append(piece)
            remaining -= len(piece)
            start = 0
        return b"".join(parts)

    def tensor(self, name, shape, ttype, data):
        encoded = name.encode("ascii")
        self.out.write(struct.pack("<3i", len(shape), len(encoded), ttype))
        self.out.write(struct.pack(f"<{len(shape)}i", *shape))
        self.out.write(encoded)
        self.out.write(data)

    def zeros(self, name, shape, ttype):
        """A tensor of zeros: a hole in a sparse file."""
        size = math.prod(shape) * (2 if ttype == TYPE_F16 else 4)
        self.tensor(name, shape, ttype, b"")
        self.out.seek(size, 1)
        self.out.truncate()

    def random(self, name, shape, ttype=TYPE_F16):
        if self.sparse:
            self.zeros(name, shape, ttype)
            return
        count = math.prod(shape)
        if ttype == TYPE_F16:
            data = self.random_bytes(count * 2, self.pool16)
        else:
            data = self.random_bytes(count * 4, self.pool32)
        self.tensor(name, shape, ttype, data)

    def constant(self, name, shape, value):
        self.tensor(name, shape, TYPE_F32, array.array("f", [value]) * math.prod(shape))


def put16(buffer, index, value):
    struct.pack_into("<e", buffer, index * 2, value)


def write_layer(w, prefix, state, cross):
    """One transformer block with random weights and unit layer norms."""
    parts = ["attn"] + (["cross_attn"] if cross else [])
    for part in parts:
        w.constant(f"{prefix}.{part}_ln.weight", [state], 1.0)
        w.constant(f"{prefix}.{part}_ln.bias", [state], 0.0)
        for proj in ("query", "key", "value", "out"):
            w.random(f"{prefix}.{part}.{proj}.weight", [state, state])
        for proj in ("query", "value", "out"):
            w.random(f"{prefix}.{part}.{proj}.bias", [state], TYPE_F32)
    w.constant(f"{prefix}.mlp_ln.weight", [state], 1.0)
    w.constant(f"{prefix}.mlp_ln.bias", [state], 0.0)


def write_random_mlp(w, prefix, state):
    w.random(f"{prefix}.mlp.0.weight", [state, 4 * state])
    w.random(f"{prefix}.mlp.0.bias", [4 * state], TYPE_F32)
    w.random(f"{prefix}.mlp.2.weight", [4 * state, state])
    w.random(f"{prefix}.mlp.2.bias", [state], TYPE_F32)


def write_chain_mlp(w, prefix, state, chain):
    """The MLP of the last decoder layer: unit i fires on chain token i (seen
    through the layer norm as a spike of about sqrt(state) on its dimension),
    cancels that token's embedding and writes the next token's dimension."""
    hidden = 4 * state
    if w.sparse:
        w.zeros(f"{prefix}.mlp.0.weight", [state, hidden], TYPE_F16)
        w.zeros(f"{prefix}.mlp.0.bias", [hidden], TYPE_F32)
        w.zeros(f"{prefix}.mlp.2.weight", [hidden, state], TYPE_F16)
        w.constant(f"{prefix}.mlp.2.bias", [state], 0.0)
        return
    threshold = math.sqrt(state) / 2
    gain = 8.0 / math.sqrt(state)
    firing = gain * math.sqrt(state) * 0.45

    fc1 = bytearray(w.random_bytes(state * hidden * 2, w.pool16))
    fc1_bias = array.array("f", [0.0]) * hidden
    fc2 = bytearray(w.random_bytes(hidden * state * 2, w.pool16))
    for unit in range(len(chain) - 1):
        row = unit * state
        fc1[row * 2:(row + state) * 2] = bytes(state * 2)
        put16(fc1, row + unit, gain)
        fc1_bias[unit] = -gain * threshold
        put16(fc2, (unit + 1) * hidden + unit, CHAIN_STRENGTH / firing)
        put16(fc2, unit * hidden + unit, -EMBEDDING_STRENGTH / firing)
    w.tensor(f"{prefix}.mlp.0.weight", [state, hidden], TYPE_F16, bytes(fc1))
    w.tensor(f"{prefix}.mlp.0.bias", [hidden], TYPE_F32, fc1_bias.tobytes())
    w.tensor(f"{prefix}.mlp.2.weight", [hidden, state], TYPE_F16, bytes(fc2))
    w.constant(f"{prefix}.mlp.2.bias", [state], 0.0)


def write_token_embedding(w, state, chain):
    """Chain token i embeds as a one-hot spike on dimension i; the rest is random."""
    if w.sparse:
        w.zeros("decoder.token_embedding.weight", [state, N_VOCAB], TYPE_F16)
        return
    table = bytearray(w.random_bytes(N_VOCAB * state * 2, w.pool16))
    spike = bytearray(state * 2)
    for dim, token in enumerate(chain):
        row = bytearray(spike)
        put16(row, dim, EMBEDDING_STRENGTH)
        table[token * state * 2:(token + 1) * state * 2] = row
    w.tensor("decoder.token_embedding.weight", [state, N_VOCAB], TYPE_F16, bytes(table))


def write_model(out, shape, segments, seed, text_ctx, sparse=False):
    state, heads, audio_layers, text_layers = shape
    if text_layers < 1:
        raise SystemExit("the planted transcript needs at least one decoder layer")
    vocab, word_ids = build_vocabulary(segments)
    chain = build_chain(segments, word_ids)
    if len(chain) > state:
        raise SystemExit(f"a transcript of {len(chain)} tokens needs a state of at least that size")

    rng = random.Random(seed)
    w = Writer(out, rng, weight_scale(state), sparse)
    audio_ctx = 1500
    w.header([N_VOCAB, audio_ctx, state, heads, audio_layers, text_ctx, state, heads, text_layers,
              N_MELS, FTYPE_F16], mel_filters(), vocab)

    w.random("encoder.positional_embedding", [state, audio_ctx], TYPE_F32)
    w.random("encoder.conv1.weight", [3, N_MELS, state])
    w.random("encoder.conv1.bias", [1, state], TYPE_F32)
    w.random("encoder.conv2.weight", [3, state, state])
    w.random("encoder.conv2.bias", [1, state], TYPE_F32)
    w.constant("encoder.ln_post.weight", [state], 1.0)
    w.constant("encoder.ln_post.bias", [state], 0.0)
    for i in range(audio_layers):
        prefix = f"encoder.blocks.{i}"
        write_layer(w, prefix, state, cross=False)
        write_random_mlp(w, prefix, state)

    w.random("decoder.positional_embedding", [state, text_ctx], TYPE_F32)
    write_token_embedding(w, state, chain)
    w.constant("decoder.ln.weight", [state], 1.0)
    w.constant("decoder.ln.bias", [state], 0.0)
    for i in range(text_layers):
        prefix = f"decoder.blocks.{i}"
        write_layer(w, prefix, state, cross=True)
        if i == text_layers - 1:
            write_chain_mlp(w, prefix, state, chain)
        else:
            write_random_mlp(w, prefix, state)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output", help="model file to write")
    parser.add_argument("--shape", choices=sorted(SHAPES), default="micro",
                        help="model dimensions (default: micro)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the random weights")
    parser.add_argument("--segment", dest="segments", type=parse_segment, action="append",
                        metavar="START:END:TEXT",
                        help="a planted segment, times in seconds within a 30 s window, "
                             "words distinct across segments; repeatable")
    parser.add_argument("--word-count", type=int, default=12,
                        help="without --segment: plant this many made-up words (default: 12)")
    parser.add_argument("--sparse", action="store_true",
                        help="leave every weight zero, as holes in a sparse file: a model that loads at once and "
                             "takes no disk space, for tests that never transcribe with it")
    args = parser.parse_args(argv)

    segments = args.segments or default_segments(args.word_count)
    with open(args.output, "wb") as out:
        write_model(out, SHAPES[args.shape], segments, args.seed, text_ctx=448, sparse=args.sparse)


if __name__ == "__main__":
    main(sys.argv[1:])
