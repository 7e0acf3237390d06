#!/usr/bin/perl
# bench/skk_to_text_dictionary.pl [--record-bytes N] SKK-JISYO... > OUT.u
#
# Turns SKK dictionaries (EUC-JP, `reading /word/word;note/.../` a line) into one text
# dictionary of this project: EUC-JP lines `reading<tab>word`, one per word, as `tamadic dump`
# writes them. Only the entries without okurigana are taken (an SKK reading that ends in a
# Latin letter stands for a verb stem, not a reading), and of them those whose reading begins
# with a non-ASCII character, so that the lines are a real dictionary's, hiragana readings
# and a few full-width symbol and katakana ones among them. Notes after `;` are dropped, and
# so are the words that are Lisp expressions `(...)`.
#
# The records of the readings taken are kept below N bytes (default 1,990,000, just under
# what a dictionary holds): when all would take more, readings are taken evenly over the
# whole, so the dictionary still covers every kana. The bytes counted are the EUC-JP ones,
# never fewer than the code page 932 ones the dictionary stores. Each reading's words keep
# their order, at most 101. Lines come out file by file, in each file's order.
use strict;
use warnings;

my $budget = 1_990_000;
if (@ARGV >= 2 && $ARGV[0] eq '--record-bytes') {
    shift @ARGV;
    $budget = shift @ARGV;
}
die "usage: $0 [--record-bytes N] SKK-JISYO...\n" if !@ARGV || $budget !~ /^\d+$/;

my @order;   # readings in the order first read
my %words;   # reading -> its distinct words, in order
my %seen;    # "reading\0word" -> 1
my @lines;   # [reading, word] in input order
for my $file (@ARGV) {
    open(my $in, '<:raw', $file) or die "$0: cannot read $file: $!\n";
    while (my $line = <$in>) {
        next if $line =~ /^;/;
        next unless $line =~ m{^([\x80-\xFF][^ ]*) /(.*)/\s*$};
        my ($reading, $candidates) = ($1, $2);
        next if $reading =~ /[a-z]$/;
        for my $word (split m{/}, $candidates) {
            $word =~ s/;.*//;
            next if $word eq '' || $word =~ /^\(/ || $word =~ /[\t\r]/;
            next if $seen{"$reading\0$word"}++;
            if (!exists $words{$reading}) {
                push @order, $reading;
                $words{$reading} = [];
            }
            next if @{ $words{$reading} } >= 101;
            push @{ $words{$reading} }, $word;
            push @lines, [ $reading, $word ];
        }
    }
    close($in);
}

# A record: its length (2), the reading and its zero, the count, each word and its zero.
my %size;
my $total = 0;
for my $reading (@order) {
    my $bytes = 2 + length($reading) + 1 + 1;
    $bytes += length($_) + 1 for @{ $words{$reading} };
    $size{$reading} = $bytes;
    $total += $bytes;
}

# Taken evenly: a reading goes in while what is taken stays within its share of the budget.
my %taken;
my $share = $total > $budget ? $budget / $total : 1;
my ($allowed, $used) = (0, 0);
for my $reading (@order) {
    $allowed += $size{$reading} * $share;
    if ($used + $size{$reading} <= $allowed) {
        $taken{$reading} = 1;
        $used += $size{$reading};
    }
}

binmode(STDOUT, ':raw');
my $count = 0;
for my $line (@lines) {
    next unless $taken{ $line->[0] };
    print $line->[0], "\t", $line->[1], "\n";
    ++$count;
}
printf STDERR "%d lines, %d of %d readings, about %d bytes of records\n", $count,
    scalar(keys %taken), scalar(@order), $used;
